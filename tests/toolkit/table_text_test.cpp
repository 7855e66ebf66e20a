// Text between Qt strings and the table's code-page bytes: nothing may be changed or replaced
// on the way to the file and back.
#include <gtest/gtest.h>

#include "data/AppError.h"
#include "toolkit/TableText.h"

namespace quillory {
namespace {

TEST(TableText, EveryByteRoundTrips) {
  // Whatever another program wrote into a field must survive being shown and stored again.
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  const QString shown = FromTableText(all);
  EXPECT_TRUE(TableCanHold(shown));
  EXPECT_EQ(ToTableText(shown), all);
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
