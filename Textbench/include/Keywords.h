#pragma once
// Keyword messages: the keyword lists of three controller models in files
// beside the program, the menu that picks one, and the message a phone user
// would type for a picked keyword, sent at once.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class TLimitedMemo;
class QWidget;

constexpr int KEYWORD_SET_COUNT = 3;

struct TKeywordSet {
    const char* menuItemName;   // the menu item's object name
    const char* caption;
    const char* fileName;       // in the program's folder
};

// QM-850 (0), QM-380 (1), QM-270 (2): the numbers [Settings] Keywords holds.
const std::array<TKeywordSet, KEYWORD_SET_COUNT>& KeywordSets();
// The list the keyword box holds until a keyword file is loaded.
const std::vector<std::string>& BuiltInKeywords();

// The message for a keyword: the device identifier, a blank and the
// keyword. With the first model's rules the protected keywords get the
// service code before them, and the four time-program keywords get " Q"
// with the number the operator gives (nullopt: cancelled), after which the
// whole message is upper-cased and one Q of a "QQ" dropped.
std::string BuildKeywordMessage(const std::string& keyword, const std::string& deviceId,
                                const std::string& serviceCode, bool firstModelRules,
                                const std::function<std::optional<std::string>()>& askProgramNumber);

struct TKeywordControls {
    QComboBox* keywordsCB;
    std::array<QAction*, KEYWORD_SET_COUNT> setItems;   // QM8502, QM3802, QM2702 (checkable)
    TLimitedMemo* txMessageMemo;
    QWidget* sendButton;
};

struct TKeywordHooks {
    std::string programFolder;
    std::function<std::string()> deviceId;      // [Device] DeviceID
    std::function<std::string()> serviceCode;   // [Device] ServiceCode
    // The input box "Aikaohjelma"; nullopt when cancelled.
    std::function<std::optional<std::string>()> askProgramNumber;
    std::function<void()> send;                 // SendButtonClick
};

class TKeywords {
public:
    // Fills the box with the built-in list and connects the box and the
    // menu items; the first item is marked.
    TKeywords(TKeywordControls controls, TKeywordHooks hooks);

    // QM8502Click / QM3802Click / QM2702Click: loads the set's file; a file
    // that cannot be read is reported and changes nothing. True when loaded.
    bool LoadSet(int index);
    // The number of the marked item.
    int MarkedSet() const { return m_Marked; }
    void KeywordsCBClick();

private:
    void Mark(int index);

    int m_Marked = 0;
    TKeywordControls m_Controls;
    TKeywordHooks m_Hooks;
};
