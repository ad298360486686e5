// The main window's chart pictures: printing, copying to the clipboard and
// the timed JPEG pictures while collecting.
#include "Main.h"

#include <QAction>
#include <QToolButton>

#include "ChartPicture.h"
#include "PictureScheduler.h"

// Called from BuildTrendParts, before the collection part is built, because the collection's hook
// switches m_PictureScheduler on and off.
void TMainTrendiForm::BuildPictureParts() {
    // The values are matched by position, so their order must follow TTrendLinks. BuildTrendParts
    // fills the same list and has to change together with this one.
    const TTrendLinks links{Chart,        m_Series,        m_Points,          m_DeviceList,
                            m_Connection, m_OnlineManager, m_MaxPointsPerPen, StartDrawingButton};
    m_Pictures = std::make_unique<TChartPictures>(links, this);
    m_PictureScheduler = std::make_unique<TPictureScheduler>(links, m_Settings, CheckBoxSaveAutomAsBitmap, this,
                                                             platform::SystemClock());
    // Button and menu item lead to the same action: the menu handlers below call the button
    // handlers, so a change to printing or copying is made in one place.
    connect(PrintConfBtn, &QToolButton::clicked, this, &TMainTrendiForm::BitBtn_PrintClick);
    connect(TulostaMainMenu, &QAction::triggered, this, &TMainTrendiForm::TulostakuvaajaMainMenuClick);
    connect(KopioiBtn, &QToolButton::clicked, this, &TMainTrendiForm::BitBtn_CopyClick);
    connect(KopioiMainMenu, &QAction::triggered, this, &TMainTrendiForm::KopioikuvaleikepydalleMainMenuClick);
}

void TMainTrendiForm::BitBtn_PrintClick() { m_Pictures->BitBtn_PrintClick(); }

void TMainTrendiForm::TulostakuvaajaMainMenuClick() { BitBtn_PrintClick(); }

void TMainTrendiForm::BitBtn_CopyClick() { m_Pictures->BitBtn_CopyClick(); }

void TMainTrendiForm::KopioikuvaleikepydalleMainMenuClick() { BitBtn_CopyClick(); }

void TMainTrendiForm::ScedulerTimer() { m_PictureScheduler->ScedulerTimer(); }
