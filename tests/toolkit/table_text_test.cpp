// Text between Qt strings and the table's code-page bytes: nothing may be changed or replaced
// on the way to the file and back.
#include <gtest/gtest.h>

#include "data/AppError.h"
#include "toolkit/TableText.h"

namespace quillory {
namespace {

TEST(TableText, EveryDefinedByteRoundTripsAndTheUndefinedOnesAreShownButNotStored) {
  // Whatever another program wrote into a field must survive being shown and stored again.
  std::string all;
  for (int b = 1; b < 256; ++b) {
    if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) all.push_back(char(b));
  }
  const QString shown = FromTableText(all);
  EXPECT_TRUE(TableCanHold(shown));
  EXPECT_EQ(ToTableText(shown), all);
  // The five bytes Windows-1252 leaves undefined read as their C1 controls, so nothing read is
  // lost; stored, they would make strict readers refuse the whole table, so none is written.
  for (char16_t c : {u'\u0081', u'\u008D', u'\u008F', u'\u0090', u'\u009D'}) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_EQ(FromTableText(std::string(1, static_cast<char>(c))), QString(QChar(c)));
    const QString typed = QStringLiteral("Smith") + QChar(c);
    EXPECT_FALSE(TableCanHold(typed));
    EXPECT_THROW(ToTableText(typed), AppError);
  }
}

TEST(TableText, WesternCharactersAreSingleBytes) {
  struct Case {
    const char16_t* text;
    std::string bytes;
  } cases[] = {
      {u"Müller", "M\xFCller"},
      {u"Straße",
       "Stra\xDF"
       "e"},
      {u"£5 and €5",
       "\xA3"
       "5 and \x80"
       "5"},
      {u"  leading and trailing  ", "  leading and trailing  "},
      {u"Œuvre – “quoted”", "\x8Cuvre \x96 \x93quoted\x94"},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(ToTableText(text), c.bytes);
    EXPECT_EQ(FromTableText(c.bytes), text);
  }
}

TEST(TableText, CharactersOutsideTheCodePageAreRefusedNotReplaced) {
  for (const char16_t* text : {u"Łódź", u"東京", u"a\U0001F600b", u"Ω"}) {
    const QString s = QString::fromUtf16(text);
    SCOPED_TRACE(s.toStdString());
    EXPECT_FALSE(TableCanHold(s));
    try {
      ToTableText(s);
      ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
      EXPECT_EQ(std::string(e.what()), "The text \"" + s.toStdString() +
                                           "\" holds characters that the table's code page "
                                           "(windows-1252) cannot store");
    }
  }
  EXPECT_TRUE(TableCanHold(QString()));
  EXPECT_EQ(ToTableText(QString()), "");
}

}  // namespace
}  // namespace quillory
