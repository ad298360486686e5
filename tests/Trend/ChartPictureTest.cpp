// Chart pictures: the legend strip's layout read back from the pixels, the
// print rectangle and a print to a PDF file, copying to the clipboard, and
// the timed JPEG pictures on a driven clock.
#include <QApplication>
#include <QClipboard>
#include <QPrinter>

#include "ChartPicture.h"
#include "JpegEncoding.h"
#include "PictureScheduler.h"
#include "TrendRig.h"
#include "TrendSeries.h"
#include "platform/Files.h"
#include "testsupport/TempDir.h"

namespace {

// One colour for each point of DrawSeven. They are all different, so a legend square tells which
// point it belongs to.
constexpr int kColors[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x808080};

class ChartPictureTest : public TrendRig {
protected:
    TTrendLinks Links() {
        // Filled by position, so the order here must follow the order of the fields in
        // TTrendLinks.
        return TTrendLinks{m_Chart,      m_Series,        m_Points,          m_DeviceList,
                           m_Connection, m_OnlineManager, m_MaxPointsPerPen, m_StartDrawingButton};
    }
    // Seven points of one device with their own colours; the third hidden.
    void DrawSeven() {
        CDevice* device = m_Fake.AddTestDevice(3, "Kattila", "QM-410", {"Mittaukset"}, 7);
        std::vector<CMeasurePoint*> points;
        for (int i = 0; i < 7; ++i) {
            CMeasurePoint* p = device->GetMeasPoint(1, i);
            // The same number as the device was added with.
            p->SetParentDeviceID(3);
            p->GetDrawingSettings()->penColor = kColors[i];
            points.push_back(p);
        }
        // Set before drawing, so the curve at index 2 is hidden from the start.
        points[2]->GetDrawingSettings()->hidden = true;
        Draw(points);
        // A fixed size makes the pixel positions predictable: the 400 pixels of chart and a legend
        // strip of 100 give a picture of 800 by 500.
        m_Chart->resize(800, 400);
    }
    // The colour inside the square of the k-th drawn legend entry.
    static QColor SquareColor(const QImage& picture, int k, int chartHeight) {
        // Here k counts drawn entries, not points, so hidden points have no number. For k = 5 and
        // a height of 400 the origin is (250, 410) and the pixel read is (254, 419).
        const QPoint at = LegendEntryOrigin(k, chartHeight);
        return picture.pixelColor(at.x() + 4, at.y() + 9);
    }
};

TEST_F(ChartPictureTest, LegendStripNamesTheVisiblePointsFiveToAColumn) {
    DrawSeven();
    const QImage picture = CreateChartPicture(Links());
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(picture.size(), QSize(800, 500));
    const int h = 400;
    EXPECT_EQ(picture.pixelColor(790, h + 95), QColor(Qt::black)) << "the strip is black";
    // Entries 0..5 are the visible points 0, 1, 3, 4, 5, 6: the hidden one leaves no gap.
    const int visible[] = {0, 1, 3, 4, 5, 6};
    // From k = 2 on the entry and the point part ways: entry 2 must show the colour of point 3,
    // because point 2 is hidden.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(SquareColor(picture, k, h), FromTColor(kColors[visible[k]])) << k;
    EXPECT_EQ(LegendEntryOrigin(5, h), QPoint(250, h + 10)) << "the sixth entry starts the second column";
    EXPECT_EQ(LegendEntryOrigin(4, h), QPoint(20, h + 70));
    // Beside each square, the white text begins.
    bool text = false;
    // Looks for one light pixel on the black strip in the first entry's row and stops at the first
    // hit. The shapes of the letters depend on the font, so they are not compared.
    for (int x = 35; x < 120 && !text; ++x)
        for (int y = h + 10; y < h + 24 && !text; ++y) text = picture.pixelColor(x, y).lightness() > 128;
    EXPECT_TRUE(text);
}

TEST_F(ChartPictureTest, NoDrawnPointsNoPictureAndTheCommandsSaySo) {
    EXPECT_TRUE(CreateChartPicture(Links()).isNull());
    TChartPictures pictures(Links(), &m_Window);
    // The dialog is accepted, so the print fails for want of a picture and not because the user
    // cancelled.
    pictures.runPrintDialog = [](QPrinter&) { return true; };
    pictures.BitBtn_CopyClick();
    pictures.BitBtn_PrintClick();
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Leikepöydälle kopioiminen epäonnistui!",
                                                        "Tulostus epäonnistui!"}));
}

// The smaller of the two ratios is the scale, cut to a whole number when it is at least 1. A page
// of 6600 by 4800 allows 6.6 by width and 8 by height, so 1000 by 600 is printed at 6 as 6000 by
// 3600, with margins of 300 and 600 on each side.
TEST(PrintRectangle, WholeScaleCentredOnThePage) {
    struct Case {
        QSize page, picture;
        QRect expected;
    } cases[] = {
        {{6600, 4800}, {1000, 600}, QRect(300, 600, 6000, 3600)},   // scale 6, not 6.6 or 8
        {{4800, 6600}, {1000, 600}, QRect(400, 2100, 4000, 2400)},  // scale 4 by the width
        {{1001, 601}, {1000, 600}, QRect(0, 0, 1000, 600)},
    };
    for (const Case& c : cases) EXPECT_EQ(PrintRectangle(c.page, c.picture), c.expected) << c.page.width();
    // Below 1 the scale stays fractional, since cutting it would leave nothing: 900 / 1000 gives
    // 900 by 540, and the 60 left over is halved to a top margin of 30.
    EXPECT_EQ(PrintRectangle({900, 600}, {1000, 600}), QRect(0, 30, 900, 540)) << "a larger picture is shrunk to fit";
}

TEST_F(ChartPictureTest, PrintsOnePageToAPdfPrinter) {
    DrawSeven();
    testsupport::TempDir dir;
    const std::string pdf = dir.File("chart.pdf");
    TChartPictures pictures(Links(), &m_Window);
    m_Window.setWindowTitle("Tarvix Trend");
    QString title;
    // The printer is created inside the print command, so this hook is where the test can reach
    // it. It reads the title and orientation set beforehand and turns the output into a PDF file.
    pictures.runPrintDialog = [&](QPrinter& printer) {
        title = printer.docName();
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    };
    pictures.BitBtn_PrintClick();
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(title, "Tarvix Trend");
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(pdf, bytes));
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");

    // A cancelled dialog prints nothing and says nothing.
    pictures.runPrintDialog = [](QPrinter&) { return false; };
    pictures.BitBtn_PrintClick();
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(ChartPictureTest, CopyPutsThePictureOnTheClipboard) {
    DrawSeven();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Text is put there first, so an image found afterwards must come from the copy command.
    clipboard->setText("operator's text");
    TChartPictures pictures(Links(), &m_Window);
    pictures.BitBtn_CopyClick();
    EXPECT_EQ(clipboard->image().size(), QSize(800, 500));
}

// The addition goes before the extension, which starts at the last dot of the file's own name and
// keeps its case. A dot in a folder's name does not count, so "/tmp/kuvat.v2/trend" has the
// addition at its end.
TEST(PictureNames, CopyAndDatedNames) {
    const platform::TDateTime day = platform::EncodeDateTime(2026, 12, 21, 23, 59, 0);
    struct Case {
        const char *file, *copy, *dated;
    } cases[] = {
        {"/tmp/trend.jpg", "/tmp/trend_Copy.jpg", "/tmp/trend_#2026-12-21.jpg"},
        {"/tmp/trend", "/tmp/trend_Copy", "/tmp/trend_#2026-12-21"},
        {"/tmp/kuvat.v2/trend", "/tmp/kuvat.v2/trend_Copy", "/tmp/kuvat.v2/trend_#2026-12-21"},
        {"/tmp/a.b.JPG", "/tmp/a.b_Copy.JPG", "/tmp/a.b_#2026-12-21.JPG"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PictureCopyName(c.file), c.copy);
        EXPECT_EQ(PictureDatedName(c.file, day), c.dated);
    }
}

TEST(JpegEncoding, BaselineColourPictureThatDecodes) {
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 40));
    std::string jpeg;
    ASSERT_TRUE(EncodeJpeg(picture, PICTURE_JPEG_QUALITY, jpeg));
    ASSERT_GT(jpeg.size(), 4u);
    // JPEG data begins with the bytes FF D8. The frame header FF C0 marks a baseline picture and
    // FF C2 a progressive one.
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_NE(jpeg.find("\xFF\xC0"), std::string::npos) << "baseline frame";
    EXPECT_EQ(jpeg.find("\xFF\xC2"), std::string::npos) << "not progressive";
    const QImage back = QImage::fromData(reinterpret_cast<const uchar*>(jpeg.data()), static_cast<int>(jpeg.size()));
    ASSERT_FALSE(back.isNull());
    EXPECT_TRUE(back.isGrayscale() == false);
    // JPEG is lossy, so the red value may be off by up to 8.
    EXPECT_NEAR(back.pixelColor(10, 10).red(), 200, 8);
}

// Runs the scheduler without waiting: the tests call its timer function themselves and move a
// manual clock that starts at 23:50:00, ten minutes before midnight.
class PictureSchedulerTest : public ChartPictureTest {
protected:
    void SetUp() override {
        m_SaveAutomAsBitmap->setChecked(true);
        // The tests change m_Settings after the scheduler is built and expect it to follow, so the
        // values set here are no more than a starting point.
        m_Settings.BitmapFile = m_Dir.File("trend.jpg");
        m_Settings.BitmapSavingInterval = 600;
        m_Scheduler = std::make_unique<TPictureScheduler>(Links(), m_Settings, m_SaveAutomAsBitmap, &m_Window, m_Clock);
        m_Scheduler->makePicture = [this] {
            // Counted before the exception, so a failed attempt counts as well.
            ++m_Pictures;
            if (m_Throw) throw std::runtime_error("no memory");
            QImage picture(40, 20, QImage::Format_RGB32);
            picture.fill(Qt::white);
            return picture;
        };
    }
    // n ticks, one second apart.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            // The tick comes before the clock moves, so the first one sees the starting time and
            // the n-th sees n - 1 seconds later. The clock counts in days, hence the division by
            // 86400.
            m_Scheduler->ScedulerTimer();
            m_Clock.SetLocalNow(m_Clock.LocalNow() + 1.0 / 86400.0);
        }
    }

    testsupport::TempDir m_Dir;
    platform::ManualClock m_Clock{platform::EncodeDateTime(2026, 12, 21, 23, 50, 0)};
    // Declared after the clock it is given, so it is destroyed before it.
    std::unique_ptr<TPictureScheduler> m_Scheduler;
    int m_Pictures = 0;
    bool m_Throw = false;
};

TEST_F(PictureSchedulerTest, SavesAtMultiplesOfTheIntervalWithACopy) {
    m_Scheduler->SetRunning(true, 4);   // a poll interval of 5 s
    EXPECT_TRUE(m_Scheduler->Sceduler->isActive());
    // A picture is taken one poll interval ahead of the multiple. These ticks run from 23:50:00 to
    // 23:59:54, and the next one, at 23:59:55, is 5 s before midnight and saves.
    Ticks(595);
    EXPECT_EQ(m_Pictures, 0);
    Ticks(1);
    EXPECT_EQ(m_Pictures, 1);
    EXPECT_TRUE(platform::FileExists(m_Settings.BitmapFile));
    EXPECT_TRUE(platform::FileExists(m_Dir.File("trend_Copy.jpg")));
    EXPECT_EQ(m_Dir.Names(), (std::vector<std::string>{"trend.jpg", "trend_Copy.jpg"})) << "no temporary files";
    // Runs from 23:59:56 to 00:09:55, the next saving time. Midnight is crossed on the way without
    // an extra picture, as this test does not ask for the daily one.
    Ticks(600);
    EXPECT_EQ(m_Pictures, 2);
    m_Scheduler->SetRunning(false, 0);
    EXPECT_FALSE(m_Scheduler->Sceduler->isActive());
}

TEST_F(PictureSchedulerTest, FirstTickOfANewDaySavesAndMakesTheDatedCopy) {
    m_Settings.SaveBitmapDaily = true;
    m_Scheduler->SetRunning(true, 0);
    Ticks(1);   // 23:50:00 sets the day stamp
    // Jumps over midnight to a second that is no saving time, so the picture that follows can only
    // be due to the new day.
    m_Clock.SetLocalNow(platform::EncodeDateTime(2026, 12, 22, 0, 0, 1));
    Ticks(1);
    EXPECT_EQ(m_Pictures, 1) << "saved at once after midnight";
    EXPECT_TRUE(platform::FileExists(m_Dir.File("trend_#2026-12-21.jpg"))) << "named after the day that ended";
    // The poll interval is 1 s here. These ticks end at 00:09:58, and the one after them, at
    // 00:09:59, is 1 s before the multiple and saves.
    Ticks(597);
    EXPECT_EQ(m_Pictures, 1) << "then only at multiples of the interval";
    Ticks(1);
    EXPECT_EQ(m_Pictures, 2);
    // The second picture belongs to a day already begun, so it makes no dated copy.
    EXPECT_FALSE(platform::FileExists(m_Dir.File("trend_#2026-12-22.jpg")));
}

TEST_F(PictureSchedulerTest, UnwritableFileOrAFailingPictureSkipsTheTickAndKeepsRunning) {
    // With an interval of 1 s every tick is a saving time, so the number of pictures follows the
    // number of ticks.
    m_Settings.BitmapSavingInterval = 1;
    // The folder does not exist, so the picture is made but cannot be written. The user gets no
    // message, and no partial file is left.
    m_Settings.BitmapFile = m_Dir.File("missing/trend.jpg");
    m_Scheduler->SetRunning(true, 0);
    Ticks(2);
    EXPECT_EQ(m_Pictures, 2);
    EXPECT_TRUE(m_Dir.Names().empty());
    EXPECT_TRUE(MessageTexts().empty());
    m_Throw = true;
    Ticks(1);
    EXPECT_TRUE(m_Scheduler->Sceduler->isActive()) << "an error ends the tick, not the timed saving";
    m_SaveAutomAsBitmap->setChecked(false);
    Ticks(3);
    // Two unwritable pictures and one that threw make 3; the ticks after the box was cleared add
    // none.
    EXPECT_EQ(m_Pictures, 3) << "the check box is read at every tick";
}

TEST_F(PictureSchedulerTest, TimedPictureLeavesTheClipboardAlone) {
    DrawSeven();
    m_Scheduler->makePicture = [this] { return CreateChartPicture(Links()); };
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("operator's text");
    m_Settings.BitmapSavingInterval = 1;
    m_Scheduler->SetRunning(true, 0);
    Ticks(1);
    EXPECT_TRUE(platform::FileExists(m_Settings.BitmapFile));
    EXPECT_EQ(clipboard->text(), "operator's text");
    const QImage saved(QString::fromStdString(m_Settings.BitmapFile));
    EXPECT_EQ(saved.size(), QSize(800, 500));
}

}  // namespace
