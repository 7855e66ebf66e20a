// Reading vCard text as the versions and their writers spell it, and writing 4.0 that reads back.
#include "exchange/VCard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/AppError.h"
#include "support/Datasets.h"

namespace quillory {
namespace {

// Every property of the first card as "NAME;PARAM=v1,v2:value" (or "NAME!fault"), parameters
// in their order.
std::vector<std::string> Properties(const std::string& text) {
  VCardReader reader(text, "t.vcf");
  VCard card;
  // Text that yields no card gives an empty list, so a caller has to check the size before it
  // indexes the result.
  if (!reader.Next(card)) return {};
  std::vector<std::string> out;
  for (const VCardProperty& p : card.properties) {
    std::string line = p.name;
    for (const VCardParam& param : p.params) {
      line += ";" + param.name + "=";
      for (std::size_t i = 0; i < param.values.size(); ++i)
        line += (i ? "," : "") + param.values[i];
    }
    // A property with a fault shows the fault in place of its value, so one string comparison
    // covers both outcomes. The "!" keeps a fault from being mistaken for a value.
    line += p.fault.empty() ? ":" + p.value : "!" + p.fault;
    out.push_back(line);
  }
  return out;
}

std::string Card(const std::string& version, const std::string& body, const char* eol = "\r\n") {
  return std::string("BEGIN:VCARD") + eol + "VERSION:" + version + eol + body + eol + "END:VCARD" +
         eol;
}

TEST(VCardReader, UndoesWhatEachVersionDoesToAValue) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;  // the second property (the first is VERSION)
  };
  // Unfolding differs by version: 3.0 and 4.0 remove the break and one blank or tab, so "cd\r\n
  // ef" keeps its second space, while 2.1 removes only the break. A quoted-printable line ending
  // in "=" goes on in the next line with no leading blank. A bare 2.1 parameter is reported as
  // TYPE, except QUOTED-PRINTABLE, which becomes ENCODING. Raw bytes are written as hex escapes,
  // which take in every hex digit that follows, so the next character must not be one: "\xE7o" and
  // "\xE4m" end where they should.
  const std::vector<Case> cases = {
      {"3.0 folding drops the one blank", Card("3.0", "NOTE:Chu\r\n kwuemeka"), "NOTE:Chukwuemeka"},
      {"4.0 folding with a tab", Card("4.0", "NOTE:ab\r\n\tcd\r\n  ef"), "NOTE:abcd ef"},
      {"2.1 folding keeps the blank", Card("2.1", "NOTE:two\r\n words"), "NOTE:two words"},
      {"LF line ends", Card("4.0", "FN:Ann\n Lee", "\n"), "FN:AnnLee"},
      {"CR line ends", Card("4.0", "FN:Ann", "\r"), "FN:Ann"},
      {"group prefix", Card("3.0", "item1.TEL;type=CELL:1"), "TEL;TYPE=CELL:1"},
      {"2.1 bare parameters", Card("2.1", "TEL;WORK;FAX:1"), "TEL;TYPE=WORK;TYPE=FAX:1"},
      {"3.0 type list", Card("3.0", "TEL;TYPE=work,voice:1"), "TEL;TYPE=work,voice:1"},
      {"quoted parameter holds : and ;",
       Card("4.0", "ADR;LABEL=\"3 Canal St: side; door\":;;3 Canal St"),
       "ADR;LABEL=3 Canal St: side; door:;;3 Canal St"},
      {"RFC 6868 escapes", Card("4.0", "ADR;LABEL=a^nb ^^ ^'c^':x"), "ADR;LABEL=a\nb ^ \"c\":x"},
      {"quoted-printable UTF-8", Card("2.1", "FN;ENCODING=QUOTED-PRINTABLE:Ren=C3=A9e"),
       "FN;ENCODING=QUOTED-PRINTABLE:Renée"},
      {"quoted-printable soft break, windows-1252",
       Card("2.1", "NOTE;CHARSET=Windows-1252;QUOTED-PRINTABLE:5 =80 =96 p=\r\n=FCnktlich=0D=0Ax"),
       "NOTE;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:5 € – pünktlich\r\nx"},
      {"a stray = in quoted-printable is kept",
       Card("2.1", "NOTE;ENCODING=QUOTED-PRINTABLE:a=b =3D c"),
       "NOTE;ENCODING=QUOTED-PRINTABLE:a=b = c"},
      {"ISO-8859-1", Card("2.1", "N;CHARSET=ISO-8859-1:Fran\xE7ois"),
       "N;CHARSET=ISO-8859-1:François"},
      {"2.1 without CHARSET: not UTF-8 is windows-1252", Card("2.1", "N:Kr\xE4mer \x80"),
       "N:Krämer €"},
      {"2.1 without CHARSET: UTF-8 stays", Card("2.1", "N:Kr\xC3\xA4mer"), "N:Krämer"},
      {"4.0 bytes that are not UTF-8", Card("4.0", "N:Kr\xE4mer"),
       "N!the text is not valid UTF-8 and no CHARSET names its character set"},
      {"windows-1252 undefined byte", Card("2.1", "N;CHARSET=windows-1252:a\x81"),
       "N;CHARSET=windows-1252!byte 0x81 is no character of windows-1252"},
      {"unknown charset", Card("2.1", "N;CHARSET=X-NONE:a"),
       "N;CHARSET=X-NONE!the charset X-NONE is unknown"},
      {"base64 is no text", Card("3.0", "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ"),
       "PHOTO;ENCODING=b;TYPE=JPEG!holds binary data (base64), not text"},
      {"escapes stay for the caller", Card("4.0", "NOTE:a\\, b\\nc"), "NOTE:a\\, b\\nc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> properties = Properties(c.text);
    // Exactly VERSION and the property under test. This must be an ASSERT because the next line
    // reads index 1; a failure ends the whole test, so later cases do not run.
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[1], c.expected);
  }
}

TEST(VCardReader, ReadsCardsInTurnWithTheirNumbersAndLines) {
  const std::string text = "\xEF\xBB\xBF\r\n" +
                           Card("2.1", "N:Host\r\nAGENT:\r\nBEGIN:VCARD\r\nN:Agent\r\nEND:VCARD") +
                           "\r\n\r\n" + Card("4.0", "FN:Second");
  VCardReader reader(text, "t.vcf");
  VCard card;
  ASSERT_TRUE(reader.Next(card));
  EXPECT_EQ(card.number, 1);
  EXPECT_EQ(card.line, 2);
  EXPECT_EQ(card.version, "2.1");
  ASSERT_EQ(card.properties.size(), 3u);  // VERSION, N, AGENT: the nested card is skipped
  // The nested card has an N of its own; "Host" shows that it did not leak into the outer card.
  EXPECT_EQ(card.Find("N")->value, "Host");
  EXPECT_EQ(card.Find("N")->line, 4);
  ASSERT_TRUE(reader.Next(card));
  EXPECT_EQ(card.number, 2);
  EXPECT_EQ(card.line, 12);
  EXPECT_EQ(card.Find("FN")->value, "Second");
  EXPECT_FALSE(reader.Next(card));
  // Once Next has returned false the position has reached the end of the input, trailing line
  // break included.
  EXPECT_EQ(reader.Position(), reader.Size());
}

TEST(VCardReader, ReadsUtf16WithAByteOrderMark) {
  const std::u16string card = u"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Zoë\r\nEND:VCARD\r\n";
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  // Each code unit is split by hand into two bytes, low byte first for le and high byte first for
  // be, so the result does not depend on the byte order of the machine. The zero bytes are
  // appended as single characters and therefore do not cut the string short.
  for (char16_t c : card) {
    le += static_cast<char>(c & 0xFF), le += static_cast<char>(c >> 8);
    be += static_cast<char>(c >> 8), be += static_cast<char>(c & 0xFF);
  }
  for (const std::string& text : {le, be}) {
    // Both byte orders must give the same UTF-8 properties, with the mark itself gone from the
    // text.
    EXPECT_EQ(Properties(text), (std::vector<std::string>{"VERSION:4.0", "FN:Zoë"}));
  }
}

TEST(VCardReader, RefusesAFileItCannotFollow) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"Name,Town\r\nAnn,Leeds\r\n",
       "t.vcf: line 1: text outside a card (a card begins with BEGIN:VCARD)"},
      {Card("3.0", "FN:a") + "stray\r\n", "t.vcf: line 5: text outside a card"},
      {"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:a\r\n", "t.vcf: line 1: card 1 has no END:VCARD"},
      {Card("3.0", "FN:a\r\njust words"), "t.vcf: line 4: not a property (NAME:value)"},
      {Card("3.0", ";X=1:a"), "t.vcf: line 3: a property without a name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The reader is built inside the lambda, so an error raised by its constructor would be caught
    // as well as one from Next.
    const std::string error = testing::ErrorOf([&] {
      VCardReader reader(c.text, "t.vcf");
      VCard card;
      // Reads until the input ends or an error stops it; a single Next might return the good first
      // card before the stray line after it is reached.
      while (reader.Next(card)) {
      }
    });
    // Only the start of the message is compared, so a case may leave out the explanation in
    // brackets. On failure the full message is printed.
    EXPECT_EQ(error.substr(0, c.message.size()), c.message) << error;
  }
}

TEST(VCardText, UnescapesTextAndComponents) {
  // The second argument selects the 2.1 rules. With false, both \n and \N become a line break, and
  // an escaped colon loses its backslash.
  EXPECT_EQ(UnescapeText("a\\,b\\;c\\nd\\Ne\\\\f\\:g", false), "a,b;c\nd\ne\\f:g");
  EXPECT_EQ(UnescapeText("C:\\new;x,y", true), "C:\\new;x,y");  // 2.1 has no \n
  EXPECT_EQ(UnescapeText("a\\;b\\\\c", true), "a;b\\c");
  // A backslash with nothing after it is kept, not dropped.
  EXPECT_EQ(UnescapeText("trailing\\", false), "trailing\\");
  // Unescaped semicolons separate components, and an empty component keeps its place. Unescaped
  // commas separate the values within a component, which are joined with the third argument; under
  // 2.1 a comma is plain text.
  EXPECT_EQ(SplitStructured("Doe;John,Paul;;Dr.\\;", false, " "),
            (std::vector<std::string>{"Doe", "John Paul", "", "Dr.;"}));
  EXPECT_EQ(SplitStructured("Doe;John,Paul", true, " "),
            (std::vector<std::string>{"Doe", "John,Paul"}));
  EXPECT_EQ(SplitStructured(";;Flat 2\\, 10 High St,Back door;Leeds", false, ", "),
            (std::vector<std::string>{"", "", "Flat 2, 10 High St, Back door", "Leeds"}));
}

TEST(VCardWriter, FoldsAt75BytesAndReadsBackExactly) {
  // The 200 x's force folds in text without blanks, and the last text is 80 times 5 bytes, 400 in
  // all, so that fold limits fall inside characters.
  const std::vector<std::string> texts = {
      "plain",
      "commas, semicolons; backslash \\ and\na line break",
      std::string(200, 'x'),
      [] {
        std::string s;
        for (int i = 0; i < 80; ++i) s += "é€";  // two- and three-byte characters across folds
        return s;
      }(),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::string out;
    VCardWriter writer(out);
    writer.Begin("4.0");
    writer.Property("NOTE", "", {text});
    // The semicolon in "b;c" must be escaped or it would read back as two components, and the
    // empty last component must survive.
    writer.Property("N", "", {text, "b;c", ""});
    writer.End();
    std::size_t start = 0;
    while (start < out.size()) {
      const std::size_t end = out.find("\r\n", start);
      // The last line needs its CRLF too, since a missing one makes find return npos.
      ASSERT_NE(end, std::string::npos);
      const std::string line = out.substr(start, end - start);
      EXPECT_LE(line.size(), 75u) << line;
      // Skips the blank that marks a continuation line, then checks that the first byte is not of
      // the form 10xxxxxx, which in UTF-8 occurs only inside a character.
      EXPECT_NE(static_cast<unsigned char>(line[line[0] == ' ' ? 1 : 0]) & 0xC0, 0x80u)
          << "a fold split a character";
      start = end + 2;
    }
    VCardReader reader(out, "t.vcf");
    VCard card;
    ASSERT_TRUE(reader.Next(card));
    EXPECT_EQ(card.version, "4.0");
    EXPECT_EQ(UnescapeText(card.Find("NOTE")->value, false), text);
    EXPECT_EQ(SplitStructured(card.Find("N")->value, false, ","),
              (std::vector<std::string>{text, "b;c", ""}));
  }
  // CRLF counts as one line break, and a lone LF or CR as one each.
  EXPECT_EQ(EscapeText("a\\b,c;d\r\ne\nf\rg"), "a\\\\b\\,c\\;d\\ne\\nf\\ng");
  // The explicit length 9 keeps the text from ending at the embedded NUL.
  EXPECT_EQ(EscapeText(std::string("t\tu\x01v\x7Fw\0x", 9)), "t\tu v w x")
      << "a vCard value holds no control byte but the tab";
}

TEST(VCardText, ExactValuesCarryEveryByte) {
  // Holds the bytes 1 to 127, then a two-byte and a three-byte character. It includes "%" followed
  // by "&", which reads back only if the percent sign is itself encoded.
  std::string every;
  for (int b = 1; b < 0x80; ++b) every += static_cast<char>(b);
  every += "\xC3\xA9\xE2\x82\xAC";  // é€
  const std::string exact = ExactValue(every);
  // The count of 8 brings the final NUL into the set of forbidden characters.
  EXPECT_EQ(exact.find_first_of(std::string("\r\n\t ,;\\\0", 8)), std::string::npos) << exact;
  EXPECT_EQ(EscapeText(exact), exact) << "nothing left for the writer to escape";
  EXPECT_EQ(TextOfExactValue(exact), every);
  EXPECT_EQ(ExactValue("1 High St\r\n"), "1%20High%20St%0D%0A");
  // In turn: no digits, one digit, a digit that is not hex, and a well-formed code whose byte 0xFF
  // is not valid UTF-8.
  for (const char* broken : {"%", "a%4", "%G0", "%FF"}) {
    EXPECT_EQ(TextOfExactValue(broken), std::nullopt) << broken;
  }
}

}  // namespace
}  // namespace quillory
