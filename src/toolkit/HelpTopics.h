#pragma once

namespace quillory {

// Every topic of the program's help file, by the number the help file knows it by. A topic page
// is packed under "topic<number>.html" (help/help.qrc); a new topic gets its number here and its
// page there, and the help test checks that every topic here has its page.
enum class HelpTopic : int {
  kNone = 0,  // no topic: F1 looks at the enclosing control
  kContents = 1,
  kViewEntry = 3,
  kFileAndHelpMenus = 4,
  kLetterTabs = 5,
  kEntryList = 6,
  kEditMenu = 7,
  kPrint = 8,
  kFindAndUndo = 9,
  kLabelSheets = 14,
};

inline constexpr HelpTopic kHelpTopics[] = {
    HelpTopic::kContents,   HelpTopic::kViewEntry,   HelpTopic::kFileAndHelpMenus,
    HelpTopic::kLetterTabs, HelpTopic::kEntryList,   HelpTopic::kEditMenu,
    HelpTopic::kPrint,      HelpTopic::kFindAndUndo, HelpTopic::kLabelSheets};

constexpr int TopicNumber(HelpTopic topic) { return static_cast<int>(topic); }

}  // namespace quillory
