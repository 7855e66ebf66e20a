// The Print command: a Print Label dialog over the current entry.
#include "labels/PrintCommand.h"

#include "data/Dataset.h"
#include "labels/LabelDialog.h"
#include "labels/LabelSheetDialog.h"
#include "toolkit/Printer.h"

namespace quillory {

void OpenLabelDialog(Dataset& query) {
  auto* dialog = new LabelDialog(query);
  dialog->show();
}

namespace {

void PrintSetup(CommandContext& context) { Printer::Instance().RunSetupDialog(&context.Window()); }

void Print(CommandContext& context) { OpenLabelDialog(context.Query1()); }

void PrintLabels(CommandContext& context) {
  SheetSources sources;
  sources.letter_query = &context.Query1();
  sources.letter = context.BrowsedCharacter();
  sources.table = &context.Table1();
  // Asked for when the labels print, so that a search that finishes meanwhile counts.
  sources.find_records = context.FindResult();
  RunLabelSheetDialog(sources, &context.Window());
}

constexpr MenuCommand kLabelCommands[] = {
    {"PrintSetup1", "Print Setup ...", "", HelpTopic::kFileAndHelpMenus, PrintSetup,
     MenuName::kFile, 130},
    {"Print1", "Print", "Ctrl+P", HelpTopic::kPrint, Print, MenuName::kFile, 140},
    {"PrintLabels1", "Print Labels for All Entries ...", "Ctrl+Shift+P", HelpTopic::kLabelSheets,
     PrintLabels, MenuName::kFile, 150},
};

}  // namespace

MenuCommandTable LabelMenuCommands() { return kLabelCommands; }

}  // namespace quillory
