#pragma once
// The tab "Mittauspisteet": the device and drawing-group choice, the points
// of the chosen group, adding to and removing from polling, the polled
// points with a check box that shows or hides each line, and the rows of
// the cursor values list and of the measurement choice that follow the
// polled points. Each polled point gets its chart series here.
#include <functional>
#include <vector>

#include "TrendLinks.h"

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TTrendSeries;

// The widgets of the main window that the lists fill.
struct TPointListWidgets {
    QWidget* tabSheet1;               // the tab "Mittauspisteet", with a QVBoxLayout
    QTreeWidget* pollingList;         // ListViewPollingPoints: Laite, Mittaus, Yks, Siirto
    QTreeWidget* cursorValuesList;    // ListViewCursorValues: Mittaus, Arvo
    QWidget* measureComboParent;      // where ComboBox_Measure goes (the values tab)
};

class TPointLists {
public:
    TPointLists(TTrendLinks links, TTrendSeries& trend, TPointListWidgets widgets);

    // The properties dialog of the selected polling point ("Ominaisuudet").
    void SetPropertiesHandler(std::function<void()> handler) { m_Properties = std::move(handler); }
    // The point the properties are asked for: the selected row of the list
    // whose pop-up menu or double click asked (the group's points or the
    // polled points); null without a selected row.
    CMeasurePoint* PropertiesPoint() const;

    // Set by adding and removing; the next collection start writes a new log file.
    bool PollingListChanged() const { return m_PollingListChanged; }
    void SetPollingListChanged(bool changed) { m_PollingListChanged = changed; }

    void FillDeviceCombo();
    void FillGroupCombo();
    void FillMeasPointList(bool refreshOnly);
    void FillPollingList(bool refreshOnly);
    void FillCursorValueList();
    void FillMeasureCombo();
    void RebuildPollingPoints();
    // The device combo box from the connection's devices, and every drawn
    // point set up again (the devices event, and right after a search).
    void RefillFromDevices();
    bool SetupPollingPoint(CMeasurePoint* point);
    // The drawn points given, each on the lowest series no other drawn point
    // holds, in their order; the lists filled once after them all.
    bool SetupPollingPoints(const TMeasPointList& setUp);

    void ComboBoxDevicesChange();
    void ComboBoxGroupsChange();
    void FindDevicesButtonClick();
    void AddToPollingButtonClick();
    void RemoveFromPollingButtonClick();
    void ListView_MeasPointsSelectItem(bool selected);
    void ListViewPollingPointsSelectItem(bool selected);
    // A click in any of the three lists: the check boxes decide which lines are hidden.
    void ListView_MeasPointsClick();
    void PopupMenu1Popup();

    QComboBox* ComboBoxDevices = nullptr;
    QPushButton* FindDevicesButton = nullptr;
    QComboBox* ComboBoxGroups = nullptr;
    QTreeWidget* ListView_MeasPoints = nullptr;
    QPushButton* AddToPollingButton = nullptr;
    QPushButton* RemoveFromPollingButton = nullptr;
    QTreeWidget* ListViewPollingPoints = nullptr;
    QTreeWidget* ListViewCursorValues = nullptr;
    QComboBox* ComboBox_Measure = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Ominaisuudet1 = nullptr;

private:
    void BuildControls(QWidget* tabSheet1, QWidget* measureComboParent);
    void WireEvents();
    void SelectPollingRow(int row);
    // Lets go of the chosen device, its groups and points.
    void ForgetDevices();
    std::string DeviceLabel(CMeasurePoint* point) const;
    int SelectedRow(QTreeWidget* list) const;

    TTrendLinks m_Links;
    TTrendSeries& m_Trend;
    CDevice* m_CurrentDevice = nullptr;
    TDrawingGroup* m_CurrentGroup = nullptr;
    TDrawingGroupList m_GroupList;   // the device's groups, not owned
    TMeasPointList m_GroupPoints;    // the group's points, not owned
    bool m_PollingListChanged = true;
    std::function<void()> m_Properties;
    QTreeWidget* m_PropertiesList = nullptr;   // the list that asked for the properties
};
