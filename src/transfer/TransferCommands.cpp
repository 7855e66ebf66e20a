#include "transfer/TransferCommands.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>
#include <memory>

#include "data/AppError.h"
#include "data/Dataset.h"
#include "data/SettingsFile.h"
#include "exchange/Exchange.h"
#include "toolkit/BackgroundWork.h"
#include "toolkit/Registry.h"
#include "transfer/ImportDialogs.h"
#include "transfer/TransferDialogs.h"

namespace quillory {
namespace {

const QString kExportFormValue = QStringLiteral("ExportForm");  // the settings value

// The folder the last import or export used, for the next file dialog of this run.
QString& LastFolder() {
  static QString folder = QDir::homePath();
  return folder;
}

// A file dialog like the program's Open dialog (Qt's own, the same on every desktop).
QString ChooseFile(QWidget* parent, const QString& caption, QFileDialog::AcceptMode mode,
                   const QStringList& filters, const QString& suggested, const QString& suffix) {
  QFileDialog dialog(parent, caption, LastFolder());
  dialog.setObjectName(mode == QFileDialog::AcceptOpen ? QStringLiteral("ImportFileDialog")
                                                       : QStringLiteral("ExportFileDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
  if (!suggested.isEmpty()) dialog.selectFile(suggested);
  dialog.resize(640, 400);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString path = dialog.selectedFiles().first();
  LastFolder() = QFileInfo(path).absolutePath();
  return path;
}

ExchangeProgress Reporter(WorkProgress& progress) {
  return
      [&progress](std::uint64_t done, std::uint64_t total) { return progress.Report(done, total); };
}

}  // namespace

bool RunImportCommand(QWidget* parent, Dataset& query, const QString& given_file) {
  const QString path =
      !given_file.isEmpty()
          ? given_file
          : ChooseFile(parent, QStringLiteral("Import Entries"), QFileDialog::AcceptOpen,
                       {QStringLiteral("Contacts (*.vcf *.vcard *.csv)"),
                        QStringLiteral("vCard files (*.vcf *.vcard)"),
                        QStringLiteral("CSV files (*.csv)"), QStringLiteral("All files (*)")},
                       {}, {});
  if (path.isEmpty()) return false;
  const QString file_name = QFileInfo(path).fileName();
  // Everything the worker needs, copied while the window's thread owns the dataset.
  const std::string folder = query.DatabaseName();
  const std::string code_page = query.CodePage();
  const std::string local_path = QFile::encodeName(path).toStdString();
  const std::string source = file_name.toStdString();

  // The file is read once; every check of it (with other options) reads the same text.
  auto text = std::make_shared<std::string>();
  ExchangeFormat format = ExchangeFormat::kCsv;
  CsvColumns columns;
  if (!RunInBackground(parent, QStringLiteral("Reading %1 ...").arg(file_name), [&](WorkProgress&) {
        *text = ReadImportFile(local_path);
        format = ExchangeFormatOf(local_path, *text);
        if (format == ExchangeFormat::kCsv) {
          columns = GuessCsvColumns(*text, source);
        }
        return true;
      })) {
    return false;
  }
  const bool csv = format == ExchangeFormat::kCsv;
  ImportOptions options;
  // The user's column choices so far, by column.
  auto choose_columns = [&]() {
    ImportColumnsDialog dialog(columns, file_name, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    for (const ColumnChoice& change : dialog.Changes()) {
      auto it = std::find_if(options.columns.begin(), options.columns.end(),
                             [&](const ColumnChoice& c) { return c.column == change.column; });
      if (it == options.columns.end())
        options.columns.push_back(change);
      else
        *it = change;
    }
    columns = GuessCsvColumns(*text, source, options.columns);
    return true;
  };
  // A file of our own export names its fields exactly: nothing to guess, nothing to ask.
  const bool own_fields =
      std::all_of(columns.columns.begin(), columns.columns.end(),
                  [](const CsvColumn& c) { return c.role.role == Role::kField; });
  if (csv && !columns.columns.empty() && !own_fields && !choose_columns()) return false;

  bool skip_existing = true;
  std::shared_ptr<ImportCheck> check;
  for (;;) {
    const bool checked = RunInBackground(
        parent, QStringLiteral("Checking %1 ...").arg(file_name), [&](WorkProgress& progress) {
          std::unique_ptr<ExistingEntries> existing;
          if (skip_existing) existing = std::make_unique<ExistingEntries>(folder);
          ImportOptions with = options;
          with.existing = existing.get();
          check = std::make_shared<ImportCheck>(
              CheckImport(*text, source, format, code_page, with, Reporter(progress)));
          return !check->cancelled;
        });
    if (!checked) return false;
    ImportReportDialog report(*check, options, skip_existing, file_name, csv, parent);
    const int answer = report.exec();
    if (answer == ImportReportDialog::kShorten) {
      options.truncate = true;
    } else if (answer == ImportReportDialog::kSkipFaulty) {
      options.skip_faulty = true;
    } else if (answer == ImportReportDialog::kSubstitute) {
      options.substitute = true;
    } else if (answer == ImportReportDialog::kRecheck) {
      skip_existing = report.SkipExistingBox->isChecked();
      options.keep_extras = report.KeepExtrasBox->isChecked();
    } else if (answer == ImportReportDialog::kColumns) {
      if (!choose_columns()) return false;
    } else if (answer == QDialog::Accepted && check->Ok() && check->entries.Size() > 0) {
      break;
    } else {
      return false;
    }
  }
  const std::size_t count = check->entries.Size();
  return RunInBackground(parent,
                         QStringLiteral("Adding %1 entries from %2 ...").arg(count).arg(file_name),
                         [&](WorkProgress& progress) {
                           return AppendEntryBatch(folder, check->entries, Reporter(progress));
                         });
}

namespace {

// The format chosen last time, so that a user who always exports for one program chooses it
// once. Reading it creates nothing in the settings.
QString RememberedExportForm() {
  Registry settings;
  if (!settings.OpenKeyReadOnly(SettingsName(kSettingsKey))) return {};
  return settings.ReadString(SettingsName(kSettingsSection), kExportFormValue, {});
}

// Remembering the format is a convenience, written once the export is on disk: settings that
// cannot be written must neither stop an export nor report a written one as failed, so their
// fault is dropped here.
void RememberExportForm(const QString& form) {
  try {
    Registry settings;
    settings.OpenKey(SettingsName(kSettingsKey), true);
    settings.WriteString(SettingsName(kSettingsSection), kExportFormValue, form);
  } catch (const AppError&) {
  }
}

}  // namespace

void RunExportCommand(QWidget* parent, Dataset& query, Dataset& table, const QString& letter) {
  ExportDialog choice(letter, query.RecordCount(), table.RecordCount(), parent);
  choice.ChooseForm(RememberedExportForm());
  if (choice.exec() != QDialog::Accepted) return;
  const ExportOptions options = choice.Options();
  const bool vcard = options.format == ExchangeFormat::kVCard;
  const QString path = ChooseFile(
      parent, QStringLiteral("Export Entries"), QFileDialog::AcceptSave,
      {vcard ? QStringLiteral("vCard files (*.vcf)") : QStringLiteral("CSV files (*.csv)")},
      vcard ? QStringLiteral("contacts.vcf") : QStringLiteral("contacts.csv"),
      vcard ? QStringLiteral("vcf") : QStringLiteral("csv"));
  if (path.isEmpty()) return;

  // The rows as the window shows them now; the worker reads them through its own handle.
  Dataset& rows = choice.AllEntries() ? table : query;
  std::vector<std::uint32_t> records(static_cast<std::size_t>(std::max(0, rows.RecordCount())));
  for (std::size_t row = 0; row < records.size(); ++row) {
    records[row] = static_cast<std::uint32_t>(rows.RecordNumber(static_cast<int>(row)));
  }
  const std::string folder = query.DatabaseName();
  const std::string local_path = QFile::encodeName(path).toStdString();
  RunInBackground(parent,
                  QStringLiteral("Exporting %1 entries to %2 ...")
                      .arg(records.size())
                      .arg(QFileInfo(path).fileName()),
                  [&](WorkProgress& progress) {
                    return ExportEntriesToFile(folder, records, options, local_path,
                                               Reporter(progress));
                  });
  RememberExportForm(choice.FormName());
}

void ImportEntries(CommandContext& context, const QString& file) {
  if (!RunImportCommand(&context.Window(), context.Query1(), file)) return;
  context.Query1().Refresh();  // the new entries of the current letter join the grid
  context.ShowEntryCounts();
}

namespace {

void Import(CommandContext& context) { ImportEntries(context, QString()); }

void Export(CommandContext& context) {
  RunExportCommand(&context.Window(), context.Query1(), context.Table1(),
                   context.BrowsedCharacter());
}

constexpr MenuCommand kTransferCommands[] = {
    {"Import1", "Import ...", "", HelpTopic::kFileAndHelpMenus, Import, MenuName::kFile, 110},
    {"Export1", "Export ...", "", HelpTopic::kFileAndHelpMenus, Export, MenuName::kFile, 120},
};

}  // namespace

MenuCommandTable TransferMenuCommands() { return kTransferCommands; }

}  // namespace quillory
