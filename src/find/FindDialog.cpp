#include "find/FindDialog.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "data/AppError.h"
#include "data/BrowseGroup.h"
#include "data/Dataset.h"
#include "data/EntryRecord.h"
#include "data/EntrySearch.h"
#include "data/EntryTableLayout.h"
#include "data/TableFile.h"
#include "toolkit/Guarded.h"
#include "toolkit/HelpViewer.h"
#include "toolkit/TableText.h"
#include "toolkit/UniformRowView.h"
#include "toolkit/WindowPlacement.h"

namespace quillory {

namespace {

// How long typing must pause before a search starts: long enough that a word typed at speed
// starts one search, short enough to feel immediate.
constexpr int kTypingPauseMs = 120;
constexpr int kPollMs = 25;

// The list's columns: four of the record (record-order index) and the group.
struct Column {
  const char* title;
  int field;  // index in kEntryFields, or -1 for the group
};
constexpr std::array<Column, 5> kColumns = {{{"Surname / Company", 0},
                                             {"Christian Names", 1},
                                             {"Town / City", 4},
                                             {"Telephone No.", 6},
                                             {"Listed under", -1}}};

}  // namespace

// The results as rows: only record numbers are held; a row's values are read from the file when
// the view asks for them (the last row read is kept, since a row is asked for once per role).
class FindResultModel : public QAbstractTableModel {
 public:
  FindResultModel(const Dataset& query, QObject* parent)
      : QAbstractTableModel(parent), query_(query) {}

  void Reset(const EntrySearch* search) {
    beginResetModel();
    search_ = search;
    records_.clear();
    cached_row_ = -1;
    endResetModel();
  }

  void Append(const std::vector<std::uint32_t>& more) {
    if (more.empty()) return;
    const int first = static_cast<int>(records_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(more.size()) - 1);
    records_.insert(records_.end(), more.begin(), more.end());
    endInsertRows();
  }

  const std::vector<std::uint32_t>& Records() const { return records_; }

  // The rows in another order (the same records), keeping the view's current and selected row
  // on its record: `reorder` rearranges the record numbers.
  template <typename Reorder>
  void Rearrange(Reorder reorder) {
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<std::uint32_t> of_before;
    for (const QModelIndex& i : before) of_before.push_back(records_[i.row()]);
    reorder(records_);
    QModelIndexList after;
    for (std::size_t k = 0; k < of_before.size(); ++k) {
      const auto it = std::find(records_.begin(), records_.end(), of_before[k]);
      after << (it == records_.end() ? QModelIndex()
                                     : index(static_cast<int>(it - records_.begin()),
                                             before[static_cast<int>(k)].column()));
    }
    changePersistentIndexList(before, after);
    cached_row_ = -1;
    emit layoutChanged();
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(kColumns.size());
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(kColumns.size())) {
      return QString::fromLatin1(kColumns[section].title);
    }
    return QVariant();
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || search_ == nullptr) return QVariant();
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole) return QVariant();
    if (cached_row_ != index.row()) {
      cached_row_ = index.row();
      cached_live_ = search_->ReadEntry(records_[index.row()], cached_);
    }
    if (role == Qt::ForegroundRole) return cached_live_ ? QVariant() : QVariant(QColor(Qt::gray));
    const Column& column = kColumns[index.column()];
    if (!cached_live_) return column.field < 0 ? QStringLiteral("(deleted)") : QVariant();
    if (column.field >= 0) return FromTableText(cached_[column.field], &query_);
    return GroupText(GroupOfName1(cached_[0], query_.CodePage()));
  }

 private:
  QString GroupText(const BrowseGroup& group) const {
    switch (group.kind) {
      case BrowseGroup::Kind::kNoName:
        return QStringLiteral("(no name)");
      case BrowseGroup::Kind::kCharacter:
        if (group.character == " ") return QStringLiteral("(blank)");
        break;
      case BrowseGroup::Kind::kLetter:
        break;
    }
    return FromTableText(group.character, &query_);
  }

  const Dataset& query_;
  const EntrySearch* search_ = nullptr;
  std::vector<std::uint32_t> records_;
  mutable int cached_row_ = -1;
  mutable bool cached_live_ = false;
  mutable std::array<std::string, kEntryFieldCount> cached_;
};

FindDialog::FindDialog(Dataset& query, QWidget* parent) : QDialog(parent), query_(query) {
  setWindowTitle(QStringLiteral("Find Entry"));
  setModal(false);
  resize(580, 340);

  auto* find_label = new QLabel(QStringLiteral("&Find:"), this);
  SearchEdit = new QLineEdit(this);
  SearchEdit->setPlaceholderText(QStringLiteral("Part of a name, address, number or note"));
  SearchEdit->setClearButtonEnabled(true);
  find_label->setBuddy(SearchEdit);
  CountLabel = new QLabel(this);

  model_ = new FindResultModel(query_, this);
  ResultList = new UniformRowView(this);
  ResultList->setModel(model_);
  ResultList->setSelectionBehavior(QAbstractItemView::SelectRows);
  ResultList->setSelectionMode(QAbstractItemView::SingleSelection);
  ResultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ResultList->setAlternatingRowColors(true);
  ResultList->SetRowHeight(fontMetrics().height() + 4);
  ResultList->horizontalHeader()->setHighlightSections(false);
  // A click on a title sorts the list by that column, a second one the other way.
  ResultList->horizontalHeader()->setSectionsClickable(true);
  ResultList->horizontalHeader()->setSortIndicatorShown(false);
  const int widths[] = {130, 105, 105, 95};
  for (int c = 0; c < 4; ++c) ResultList->setColumnWidth(c, widths[c]);
  ResultList->horizontalHeader()->setStretchLastSection(true);

  auto* buttons = new QDialogButtonBox(this);
  ShowButton = buttons->addButton(QStringLiteral("&Show Entry"), QDialogButtonBox::ActionRole);
  CloseButton = buttons->addButton(QDialogButtonBox::Close);
  HelpButton = buttons->addButton(QDialogButtonBox::Help);
  for (QPushButton* b : {CloseButton, HelpButton}) b->setIcon(QIcon());  // as the other windows
  ShowButton->setDefault(true);  // Enter in the field or the list shows the current result
  ShowButton->setEnabled(false);

  auto* field_row = new QHBoxLayout;
  field_row->addWidget(find_label);
  field_row->addWidget(SearchEdit, 1);
  auto* column = new QVBoxLayout(this);
  column->addLayout(field_row);
  column->addWidget(CountLabel);
  column->addWidget(ResultList, 1);
  column->addWidget(buttons);

  pause_.setSingleShot(true);
  pause_.setInterval(kTypingPauseMs);
  poll_.setInterval(kPollMs);

  connect(SearchEdit, &QLineEdit::textChanged, this, guarded([this] { SearchTextChanged(); }));
  connect(&pause_, &QTimer::timeout, this, guarded([this] { StartSearch(); }));
  connect(&poll_, &QTimer::timeout, this, guarded([this] { TakeResults(); }));
  connect(ResultList, &QAbstractItemView::doubleClicked, this,
          guarded([this] { ChooseCurrent(); }));
  connect(ResultList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (!placing_ && current.isValid()) user_chose_ = true;
          });
  connect(ResultList->horizontalHeader(), &QHeaderView::sectionClicked, this,
          guarded([this](int column) { SortByColumn(column); }));
  connect(ShowButton, &QPushButton::clicked, this, guarded([this] { ChooseCurrent(); }));
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
  connect(HelpButton, &QPushButton::clicked, this, guarded([] { ShowHelpTopic(kFindHelpTopic); }));
  // Down from the field goes on to the list.
  SearchEdit->installEventFilter(this);
  SetHelpContext(this, kFindHelpTopic);
  InstallHelpKey(this);
  SearchEdit->setFocus();
}

FindDialog::~FindDialog() = default;

std::vector<std::uint32_t> FindDialog::ResultRecords() const { return model_->Records(); }

bool FindDialog::SearchFinished() const { return !search_ || complete_; }

QString FindDialog::CountText() const { return CountLabel->text(); }

void FindDialog::Present() {
  if (!placed_ && parentWidget() != nullptr) {
    // The first time beside the main window rather than over its grid.
    placed_ = true;
    PlaceBeside(this, parentWidget()->window());
  }
  show();
  raise();
  activateWindow();
  SearchEdit->setFocus();
  SearchEdit->selectAll();
}

void FindDialog::SearchTextChanged() {
  // The search under way answers a text that is no longer there.
  if (search_) search_->Cancel();
  poll_.stop();
  pause_.start();
}

void FindDialog::StartSearch() {
  pause_.stop();
  poll_.stop();
  search_.reset();  // cancels and waits for the one before, a block's time at most
  pending_choice_ = -1;
  complete_ = false;
  model_->Reset(nullptr);
  ShowButton->setEnabled(false);
  sort_column_ = -1;
  user_chose_ = false;
  ResultList->horizontalHeader()->setSortIndicatorShown(false);
  searched_folder_ = query_.DatabaseName();
  const QString text = SearchEdit->text();
  if (text.isEmpty()) {
    CountLabel->clear();
    return;
  }
  const std::string path = FindTableFile(searched_folder_, std::string(kTableFileName));
  if (path.empty()) {
    CountLabel->clear();
    throw AppError(MissingTableMessage(searched_folder_, std::string(kTableFileName)),
                   ErrorKind::kMissing);
  }
  // A character the table cannot hold is in no entry: the search runs for nothing.
  const std::string bytes = TableCanHold(text, &query_) ? ToTableText(text, &query_) : "";
  search_ = std::make_unique<EntrySearch>(path, bytes);
  model_->Reset(search_.get());
  UpdateCount();
  poll_.start();  // also when it finished already: the timer takes its results and stops
}

void FindDialog::TakeResults() {
  if (!search_) return;
  const bool finished = search_->Finished();  // before the take, so that none is left behind
  const std::size_t had = model_->Records().size();
  model_->Append(search_->TakeFound());
  const auto& records = model_->Records();
  if (had == 0 && !records.empty()) {
    PlaceCurrent(0);
    ShowButton->setEnabled(true);
  }
  if (pending_choice_ >= 0) {
    const auto it = std::lower_bound(records.begin() + static_cast<std::ptrdiff_t>(had),
                                     records.end(), static_cast<std::uint32_t>(pending_choice_));
    if (it != records.end() && *it == pending_choice_) {
      PlaceCurrent(static_cast<int>(it - records.begin()));
      user_chose_ = true;  // the user's choice of before, found again
      pending_choice_ = -1;
    } else if (finished || it != records.end()) {
      pending_choice_ = -1;  // it is no longer found
    }
  }
  if (finished) {
    poll_.stop();
    complete_ = true;
    // While the search ran, the results came in the file's order; the whole list comes in
    // name order, as the main window's letters do (or in the order of a clicked column).
    placing_ = true;
    model_->Rearrange([this](std::vector<std::uint32_t>& records) {
      query_.PutInNameOrder(records);
      if (sort_column_ >= 0) search_->SortRecords(records, SortField(), sort_descending_);
    });
    placing_ = false;
    // A row the user chose stays current; else the first of the list in its final order.
    if (!user_chose_ && model_->rowCount() > 0) PlaceCurrent(0);
    // The takes and the ordering passed through memory that the list no longer needs.
    GiveFreedMemoryBack();
  }
  UpdateCount();
  if (finished && !search_->Error().empty()) throw AppError(search_->Error());
}

void FindDialog::PlaceCurrent(int row) {
  placing_ = true;
  ResultList->setCurrentIndex(model_->index(row, 0));
  ResultList->scrollTo(model_->index(row, 0));
  placing_ = false;
}

int FindDialog::SortField() const {
  const int field = kColumns[static_cast<std::size_t>(sort_column_)].field;
  return field >= 0 ? field : 0;  // the group by the name it comes from
}

void FindDialog::SortByColumn(int column) {
  QHeaderView* titles = ResultList->horizontalHeader();
  if (!search_ || column < 0 || column >= static_cast<int>(kColumns.size())) {
    titles->setSortIndicatorShown(false);
    return;
  }
  sort_descending_ = column == sort_column_ && !sort_descending_;
  sort_column_ = column;
  titles->setSortIndicatorShown(true);
  titles->setSortIndicator(column, sort_descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  model_->Rearrange([this](std::vector<std::uint32_t>& records) {
    search_->SortRecords(records, SortField(), sort_descending_);
  });
  QApplication::restoreOverrideCursor();
  if (ResultList->currentIndex().isValid()) ResultList->scrollTo(ResultList->currentIndex());
}

void FindDialog::UpdateCount() {
  const auto n = model_->Records().size();
  QString text = n == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(n);
  if (search_ && !complete_) text += QStringLiteral(" so far, searching ...");
  CountLabel->setText(text);
}

void FindDialog::ChooseCurrent() {
  const QModelIndex current = ResultList->currentIndex();
  if (!current.isValid()) return;
  emit entryChosen(model_->Records()[current.row()]);
}

bool FindDialog::Stale() const {
  if (!search_) return false;
  return query_.DatabaseName() != searched_folder_ || !search_->TableLooksUnchanged();
}

void FindDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !Stale()) return;
  // Back from the main window, where the table changed: search again, and choose the same entry
  // again when it comes.
  const QModelIndex current = ResultList->currentIndex();
  const long long chosen = current.isValid() ? model_->Records()[current.row()] : -1;
  if (RunGuarded([this] { StartSearch(); })) pending_choice_ = chosen;
}

bool FindDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SearchEdit && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Down || key == Qt::Key_PageDown) && model_->rowCount() > 0) {
      ResultList->setFocus();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace quillory
