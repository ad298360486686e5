#pragma once
// The message log: every message handed to the controller and every answer
// shown, appended to a Latin-1 text file with CR LF line ends below the
// program's folder. A log that cannot be opened or written leaves the
// simulator running without it; nobody is told.
#include <functional>
#include <string>

#include "platform/DateTime.h"

class TMessageLog {
public:
    using ClockFn = std::function<platform::TDateTime()>;

    explicit TMessageLog(ClockFn clock = {});
    ~TMessageLog();
    TMessageLog(const TMessageLog&) = delete;
    TMessageLog& operator=(const TMessageLog&) = delete;

    // Opens folder/fileName for appending and writes the opening header;
    // nothing when the log is open already. A name that climbs out of the
    // folder ("..") is refused like a file that cannot be opened. False when
    // the log stays closed.
    bool Open(const std::string& folder, const std::string& fileName);
    void Close();
    bool IsOpen() const { return m_Fd >= 0; }
    const std::string& Path() const { return m_Path; }

    // One message (UTF-8); sent messages are preceded by an empty line. CR,
    // LF and SUB are left out. Nothing when the log is closed.
    void Write(const std::string& text, bool sent);

    // The path of fileName below folder; "" when the name climbs out of it.
    static std::string PathBelow(const std::string& folder, const std::string& fileName);

private:
    // Appends the bytes whole or not at all; false when they could not be.
    bool WriteBytes(const std::string& latin1);

    ClockFn m_Clock;
    int m_Fd = -1;
    std::string m_Path;
    bool m_EndsMidLine = false;   // a failed write's part could not be cut back
};
