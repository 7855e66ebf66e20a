#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "caption/GradientCaption.h"
#include "support/Datasets.h"
#include "toolkit/Application.h"

namespace quillory {
namespace {

// Logs every call of the five virtual operations (then does the real work), so tests see which
// paths run and in what order. Constructed in two steps so construction, too, goes through the
// overrides.
class RecordingCaption : public TGradientCaption {
 public:
  explicit RecordingCaption(FramedWindow* owner,
                            std::function<ColorTriple(const QString&)> parse = {})
      : TGradientCaption(owner, DeferCreate{}), parse_(std::move(parse)) {
    Create();
  }

  QStringList log;

  void BuildGradient(bool inactive) override {
    log << QStringLiteral("build %1").arg(inactive);
    TGradientCaption::BuildGradient(inactive);
  }
  void PaintCaption(bool inactive) override {
    log << QStringLiteral("paint %1").arg(inactive);
    TGradientCaption::PaintCaption(inactive);
  }
  ColorTriple ParseColorTriple(const QString& text) override {
    log << QStringLiteral("parse ") + text;
    return parse_ ? parse_(text) : TGradientCaption::ParseColorTriple(text);
  }
  QString ReadSystemColor(const QString& name) override {
    log << QStringLiteral("read ") + name;
    return TGradientCaption::ReadSystemColor(name);
  }

 private:
  std::function<ColorTriple(const QString&)> parse_;
};

// A window that hands the frame's notifications to its caption after the default handling, as the
// main window does.
class HostWindow : public FramedWindow {
 public:
  TGradientCaption* caption = nullptr;
  int frame_paints = 0;

 protected:
  void WndProc(WindowMessage& message) override {
    if (message.msg == WM_NCPAINT) ++frame_paints;
    if (message.msg == WM_GETMINMAXINFO) {
      DefaultHandler(message);
      return;
    }
    const WindowMessage copy = message;
    DefaultHandler(message);
    if (caption &&
        (copy.msg == WM_ACTIVATE || copy.msg == WM_NCPAINT || copy.msg == WM_NCACTIVATE)) {
      caption->FrameMessage(copy);
    }
  }
};

const char kTitleColors[] =
    "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\n"
    "\"ActiveTitle\"=\"0 0 128\"\n\"InactiveTitle\"=\"128 128 128\"\n";

QString ErrorOf(const std::function<void()>& f) {
  return QString::fromUtf8(quillory::testing::ErrorOf(f).c_str());
}

bool IsText(const QColor& c) { return c.alpha() == 255 && c.green() > 100; }  // yellow ink

// The leftmost column and, separately, the topmost row with ink inside the area.
QPoint FirstInk(const QImage& image, QRect area = QRect()) {
  if (area.isNull()) area = image.rect();
  QPoint first(-1, -1);
  for (int x = area.left(); x <= area.right(); ++x) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      if (!IsText(image.pixelColor(x, y))) continue;
      if (first.x() < 0) first.setX(x);
      if (first.y() < 0 || y < first.y()) first.setY(y);
    }
  }
  return first;
}

// The text in yellow on black with its cell's top-left corner at (0, 0).
QImage RenderText(const QFont& font, const QString& text) {
  QImage image(200, 30, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(QColor(Qt::yellow));
  painter.drawText(0, painter.fontMetrics().ascent(), text);
  return image;
}

}  // namespace

class TestGradientCaption : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

  void UseHive(const QByteArray& contents) {
    const QString file = dir_.filePath(QStringLiteral("hive-%1.reg").arg(++hives_));
    if (!contents.isNull()) {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(contents);
    }
    qputenv("QUILLORY_REGISTRY", file.toLocal8Bit());
  }
  int hives_ = 0;
  static QByteArray ReadAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // The main window's assignments.
  static void AssignProgramValues(TGradientCaption& caption) {
    caption.SetGradientColor(clBlue);
    caption.SetProductCaption(QStringLiteral("Quillory"));
    caption.SetProductCaptionColor(clYellow);
    caption.SetCaptionColor(clYellow);
    caption.SetProductCaptionFontStyle(fsBold | fsItalic);
    caption.SetCaptionFontStyle(fsBold | fsItalic);
  }

  static void ShowAt(FramedWindow& window, int width) {
    window.resize(width, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
  }

 private slots:
  void initTestCase() {
    InitToolkit();
    QVERIFY(dir_.isValid());
    QPixmap icon(32, 32);
    icon.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(icon));
  }

  void constructionReadsColoursThenBuildsBothTables() {
    UseHive(kTitleColors);
    FramedWindow owner;
    RecordingCaption caption(&owner);
    QCOMPARE(caption.log, (QStringList{"read ActiveTitle", "parse 0 0 128", "read InactiveTitle",
                                       "parse 128 128 128", "build 0", "build 1"}));
    QCOMPARE(caption.ActiveTitleColor(), 0x800000u);
    QCOMPARE(caption.InactiveTitleColor(), 0x808080u);
    // Both tables start from black.
    QCOMPARE(caption.ActiveGradient()[0], 0u);
    QCOMPARE(caption.ActiveGradient()[255], 0x800000u);
    QCOMPARE(caption.InactiveGradient()[255], 0x808080u);
    const CaptionMetrics& m = caption.Metrics();
    QCOMPARE(m.frame_width, 4);
    QCOMPARE(m.frame_height, 4);
    QCOMPARE(m.title_bottom, 22);
    QCOMPARE(m.buttons_width, 54);
    QCOMPARE(m.small_icon_width, 16);
    QCOMPARE(m.small_icon_height, 16);
  }

  // A store without the title colours (a fresh one holds none) gives the desktop palette's, so
  // the gradient ends in the colour the frame's own title bar has; the store is left as it was.
  void missingTitleColoursComeFromTheDesktopPalette() {
    const QByteArray hives[] = {
        // The key without the values.
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"Window\"=\"255 255 255\"\n",
        // Neither key nor value (other keys only).
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n\"WndWidth\"=\"600\"\n",
        // No hive file at all.
        QByteArray(),
    };
    auto packed = [](QPalette::ColorRole role) {
      const QColor c = QApplication::palette().color(QPalette::Active, role);
      return std::uint32_t(c.red()) | std::uint32_t(c.green()) << 8 | std::uint32_t(c.blue()) << 16;
    };
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Highlight, QColor(10, 20, 200));
    palette.setColor(QPalette::Dark, QColor(90, 80, 70));
    QApplication::setPalette(palette);
    for (const QByteArray& hive : hives) {
      UseHive(hive);
      const QString file = QString::fromLocal8Bit(qgetenv("QUILLORY_REGISTRY"));
      const QByteArray before = QFile::exists(file) ? ReadAll(file) : QByteArray();
      FramedWindow owner;
      TGradientCaption caption(&owner);
      QCOMPARE(caption.ReadSystemColor(QStringLiteral("ActiveTitle")), QString());
      QCOMPARE(caption.ActiveTitleColor(), 0xC8140Au);
      QCOMPARE(caption.ActiveTitleColor(), packed(QPalette::Highlight));
      QCOMPARE(caption.InactiveTitleColor(), 0x46505Au);
      QCOMPARE(caption.InactiveTitleColor(), packed(QPalette::Dark));
      caption.SetGradientColor(clBlue);
      QCOMPARE(caption.ActiveGradient()[255], 0xC8140Au);
      // Reading never creates the store nor writes to it.
      QCOMPARE(QFile::exists(file), !hive.isNull());
      if (!hive.isNull()) QCOMPARE(ReadAll(file), before);
    }
    QApplication::setPalette(QPalette());
  }

  void badTitleColoursRaiseFromConstruction() {
    FramedWindow owner;
    UseHive(
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\n"
        "\"ActiveTitle\"=dword:00000080\n");
    QCOMPARE(ErrorOf([&] { TGradientCaption caption(&owner); }),
             QStringLiteral("Invalid data type for 'ActiveTitle'"));
    UseHive(
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\n"
        "\"ActiveTitle\"=\"0 0 128\"\n\"InactiveTitle\"=\"128 128 12x\"\n");
    QCOMPARE(ErrorOf([&] { TGradientCaption caption(&owner); }),
             QStringLiteral("'x' is not a valid integer value"));
  }

  void systemGradientColourIsReadThroughTheOverrides() {
    UseHive(
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\n"
        "\"ButtonFace\"=\"1 2 3\"\n");
    FramedWindow owner;
    {
      TGradientCaption caption(&owner);
      caption.SetGradientColor(clBtnFace);
      QCOMPARE(caption.ActiveGradient()[0], 0x030201u);
      caption.SetGradientColor(clInfoBk);  // no "InfoWindow": its index as red
      QCOMPARE(caption.InactiveGradient()[0], 24u);
    }
    // A replaced ParseColorTriple serves construction and BuildGradient alike.
    RecordingCaption caption(&owner, [](const QString&) { return ColorTriple{9, 8, 7}; });
    QCOMPARE(caption.ActiveTitleColor(), 0x070809u);
    caption.SetGradientColor(clBtnFace);
    QCOMPARE(caption.ActiveGradient()[0], 0x070809u);
    QVERIFY(caption.log.contains(QStringLiteral("read ButtonFace")));
    QVERIFY(caption.log.contains(QStringLiteral("parse 1 2 3")));
  }

  void assignmentsRebuildAndRepaintOnlyOnChange() {
    UseHive(kTitleColors);
    FramedWindow owner;
    owner.resize(600, 300);
    RecordingCaption caption(&owner);
    caption.log.clear();

    // The values right after construction: nothing at all.
    caption.SetGradientColor(0);
    caption.SetProductCaption(QString());
    caption.SetProductCaptionColor(0);
    caption.SetCaptionColor(0);
    caption.SetProductCaptionFontStyle(0);
    caption.SetCaptionFontStyle(0);
    QCOMPARE(caption.log, QStringList());

    // The owner is not the active window: every repaint is the inactive one.
    AssignProgramValues(caption);
    QCOMPARE(caption.log, (QStringList{"build 0", "build 1", "paint 1", "paint 1", "paint 1",
                                       "paint 1", "paint 1", "paint 1"}));
    QCOMPARE(caption.ActiveGradient()[0], clBlue);
    QCOMPARE(caption.InactiveGradient()[0], clBlue);

    caption.log.clear();
    AssignProgramValues(caption);
    QCOMPARE(caption.log, QStringList());

    // Texts compare character by character.
    caption.SetProductCaption(QStringLiteral("quillory"));
    QCOMPARE(caption.log, QStringList{"paint 1"});
  }

  void designModeOnlyStoresValues() {
    UseHive(kTitleColors);
    FramedWindow owner;
    RecordingCaption caption(&owner);
    caption.SetDesignMode(true);
    caption.log.clear();
    AssignProgramValues(caption);
    QCOMPARE(caption.log, QStringList());
    QCOMPARE(caption.GradientColor(), clBlue);
    QCOMPARE(caption.ProductCaption(), QStringLiteral("Quillory"));
    QCOMPARE(caption.ProductCaptionColor(), clYellow);
    QCOMPARE(caption.CaptionColor(), clYellow);
    QCOMPARE(caption.ProductCaptionFontStyle(), TFontStyles(fsBold | fsItalic));
    QCOMPARE(caption.CaptionFontStyle(), TFontStyles(fsBold | fsItalic));
    QCOMPARE(caption.ActiveGradient()[0], 0u);  // the tables were not rebuilt
  }

  void frameMessagesChooseTheTable() {
    UseHive(kTitleColors);
    FramedWindow owner;
    RecordingCaption caption(&owner);
    struct Case {
      std::uint32_t msg, wparam;
      bool owner_active;
      QStringList expected;
    };
    const Case cases[] = {
        {WM_ACTIVATE, 0, true, {"paint 1"}},
        {WM_ACTIVATE, 0x00010000, true, {"paint 1"}},  // high word not read
        {WM_ACTIVATE, 1, false, {"paint 0"}},
        {WM_ACTIVATE, 0xFFFF0001, false, {"paint 0"}},
        {WM_ACTIVATE, 2, true, {}},
        {WM_ACTIVATE, 2, false, {}},
        {WM_ACTIVATE, 0x00000102, true, {}},
        {WM_NCACTIVATE, 0, true, {"paint 0"}},  // the flag is not consulted
        {WM_NCACTIVATE, 1, false, {"paint 1"}},
        {WM_NCPAINT, 1, true, {"paint 0"}},
        {WM_NCPAINT, 0, false, {"paint 1"}},
    };
    const auto check = [&](bool owner_active) {
      QCOMPARE(owner.isActiveWindow(), owner_active);
      for (const Case& c : cases) {
        if (c.owner_active != owner_active) continue;
        caption.log.clear();
        caption.FrameMessage(WindowMessage{c.msg, c.wparam, 0x12345678, 0});
        QVERIFY2(caption.log == c.expected,
                 qPrintable(QStringLiteral("msg %1 wparam %2").arg(c.msg).arg(c.wparam)));
      }
    };
    ShowAt(owner, 600);
    owner.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    check(true);
    FramedWindow other;
    ShowAt(other, 600);
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    check(false);
  }

  void paintComposesTheStripOnTheCanvas() {
    UseHive(kTitleColors);
    FramedWindow owner;
    owner.setWindowTitle(QStringLiteral("Hello"));
    ShowAt(owner, 600);
    TGradientCaption caption(&owner);
    AssignProgramValues(caption);
    QImage& canvas = owner.WindowCanvas();
    canvas.fill(Qt::transparent);
    caption.PaintCaption(false);

    const auto at = [&](int x, int y) { return canvas.pixelColor(x, y); };
    const auto rgb = [](std::uint32_t v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, v >> 16); };
    const GradientTable& table = caption.ActiveGradient();
    // The strip is 488 x 18 at window (4, 4).
    QCOMPARE(at(60, 4), QColor(Qt::blue));
    QCOMPARE(at(103, 21), QColor(Qt::blue));
    QCOMPARE(at(104, 4), rgb(table[1]));  // band 1 covers band 0
    QCOMPARE(at(105, 4), rgb(table[2]));
    QCOMPARE(at(490, 4), rgb(table[255]));
    QCOMPARE(at(491, 21), rgb(table[255]));
    QCOMPARE(at(492, 4).alpha(), 0);  // the last 50 pixels and the buttons keep the frame's look
    QCOMPARE(at(200, 22).alpha(), 0);
    QCOMPARE(at(200, 3).alpha(), 0);
    QCOMPARE(at(3, 10).alpha(), 0);
    // The icon, scaled to 16 x 16 at (5, 5).
    QCOMPARE(at(5, 5), QColor(Qt::red));
    QCOMPARE(at(20, 20), QColor(Qt::red));
    QVERIFY(at(21, 10) != QColor(Qt::red));
    QVERIFY(at(10, 21) != QColor(Qt::red));

    // The texts: "Quillory" with its cell at window (29, 7), the caption 20 pixels after that
    // cell. Where the ink starts inside a cell comes from drawing the same text at a known point.
    QFont font = DesignFont();
    font.setPixelSize(11);
    font.setBold(true);
    font.setItalic(true);
    const QFontMetrics metrics(font);
    const int product_width = metrics.horizontalAdvance(QStringLiteral("Quillory"));
    const QPoint product_ink = FirstInk(RenderText(font, QStringLiteral("Quillory")));
    const QPoint caption_ink = FirstInk(RenderText(font, QStringLiteral("Hello")));
    const QRect product_area(21, 4, 4 + 45 + product_width - 5 - 21, 18);
    const QRect caption_area(4 + 45 + product_width - 5, 4, 0, 18);
    QCOMPARE(FirstInk(canvas, product_area), QPoint(29, 7) + product_ink);
    QCOMPARE(FirstInk(canvas, caption_area.adjusted(0, 0, 492 - caption_area.left(), 0)),
             QPoint(4 + 45 + product_width, 7) + caption_ink);

    canvas.fill(Qt::transparent);
    caption.PaintCaption(true);
    QCOMPARE(at(104, 4), rgb(caption.InactiveGradient()[1]));
    QCOMPARE(at(491, 4), QColor(128, 128, 128));
  }

  void narrowWindowsPaintLittleOrNothing() {
    UseHive(kTitleColors);
    FramedWindow owner;
    ShowAt(owner, 263);
    QCOMPARE(owner.width(), 263);
    TGradientCaption caption(&owner);
    AssignProgramValues(caption);
    QImage& canvas = owner.WindowCanvas();
    canvas.fill(Qt::transparent);
    caption.PaintCaption(false);
    QCOMPARE(canvas.pixelColor(154, 4), QColor(0, 0, 128));  // band 255 at bitmap x 150
    QCOMPARE(canvas.pixelColor(155, 4).alpha(), 0);

    owner.resize(262, 300);
    QCoreApplication::processEvents();
    QCOMPARE(owner.width(), 262);
    canvas.fill(Qt::transparent);
    caption.PaintCaption(false);
    QImage untouched(canvas.size(), canvas.format());
    untouched.fill(Qt::transparent);
    QVERIFY(canvas == untouched);
  }

  void theGradientEndsInTheFramesTitleColour() {
    UseHive(kTitleColors);
    HostWindow host;
    host.setWindowTitle(QStringLiteral("Hello"));
    host.caption = new TGradientCaption(&host);
    AssignProgramValues(*host.caption);
    ShowAt(host, 600);
    // The frame paints, sends WM_NCPAINT, and shows what the caption drew over its title bar.
    const QImage shot = host.grab().toImage();
    const bool active = host.isActiveWindow();
    const QColor title = active ? QColor(0, 0, 128) : QColor(128, 128, 128);
    QCOMPARE(shot.pixelColor(60, 4), QColor(Qt::blue));
    QCOMPARE(shot.pixelColor(491, 4), title);
    QCOMPARE(shot.pixelColor(500, 4), title);  // the frame's own title bar
    QCOMPARE(shot.pixelColor(5, 5), QColor(Qt::red));
  }

  void repaintsFollowChangesWithoutLooping() {
    UseHive(kTitleColors);
    HostWindow host;
    host.caption = new TGradientCaption(&host);
    AssignProgramValues(*host.caption);
    ShowAt(host, 600);
    QTest::qWait(50);
    // Painting inside WM_NCPAINT asks for no further frame repaint.
    const int settled = host.frame_paints;
    QVERIFY(settled > 0);
    QTest::qWait(100);
    QCOMPARE(host.frame_paints, settled);
    // A change outside a frame paint is shown: the frame repaints (and the caption with it).
    host.caption->SetCaptionColor(clBlue);
    QTRY_VERIFY(host.frame_paints > settled);
    const int after_change = host.frame_paints;
    QTest::qWait(100);
    QCOMPARE(host.frame_paints, after_change);
  }
};

}  // namespace quillory

QTEST_MAIN(quillory::TestGradientCaption)
#include "tst_gradient_caption.moc"
