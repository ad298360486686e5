#pragma once
// The online connection that every connection plug-in implements, and the
// plug-in contract.
//
// A plug-in is a shared library "<Name>_Connection.so" in the viewer's folder
// that links libPollcore.so, derives its connection class from
// CBaseOnlineConnection and exports
//
//     extern "C" CBaseOnlineConnection* _CreateInstance();
//
// returning a new object. The caller owns it, destroys it through the
// virtual destructor and closes the library only afterwards. Pollcore
// destroys the plug-in's measurement points. These headers need nothing but
// the C++ standard library.
//
// Threads: Connect, Disconnect, GetPollingPointsValues (and through them
// ReadMeasurePoint, SetConnectionState and RaiseEvent) may run on the
// viewer's polling worker; everything else runs on the GUI thread. Events are
// always delivered on the GUI thread. ReadMeasurePoint must not throw.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "ConnectionState.h"
#include "Device.h"
#include "DrawingGroup.h"
#include "DrawingSettings.h"
#include "MeasData.h"
#include "MeasurePoint.h"
#include "PointElement.h"
#include "PollcoreError.h"

class QObject;
class QTimer;

constexpr int EVENT_STATE_CHANGED = 1;
constexpr int EVENT_DEVICES_CHANGED = 2;
constexpr int EVENT_TARGET_CHANGED = 4;

// Event callbacks; plain functions convert to these. Called on the GUI thread.
using TStateChangedCallback = std::function<void(EConnectionState state)>;
using TDevicesChangedCallback = std::function<void(TDeviceList* devices)>;
using TTargetChangedCallback = std::function<void(std::string target)>;

class CBaseOnlineConnection;
// The plug-in's export "_CreateInstance".
extern "C" {
typedef CBaseOnlineConnection* (*TCreateInstanceProc)();
}
constexpr const char* CREATE_INSTANCE_EXPORT = "_CreateInstance";

class CBaseOnlineConnection {
public:
    CBaseOnlineConnection();
    CBaseOnlineConnection(const CBaseOnlineConnection&) = delete;
    CBaseOnlineConnection& operator=(const CBaseOnlineConnection&) = delete;

    // ---- virtual operations, in slot order ----
    // 0: a new point of the plug-in's class filled from the element's own
    // attributes, or null to skip it. May throw a conversion error for a bad
    // integer attribute: the description file's reading then stops there.
    virtual CMeasurePoint* CreateMeasurePoint(const CPointElement* element) = 0;
    // 1: reads a devices file into the device list; the list, or null for a
    // missing or unparsable file. Throws PollcoreConvertError for a bad "address".
    virtual TDeviceList* LoadDevicesFromFile(const std::string& file);
    // 2: writes the devices file; false when it exists but does not parse, or cannot be written.
    virtual bool SaveDevicesToFile(const std::string& file);
    // 3: reads a device description file into the device.
    virtual bool GetMeasurePoints(CDevice* device, const std::string& file);
    // 4: writes the changed points of devices into a drawing-settings file.
    virtual bool SaveDrawingSettings(TDeviceList* devices, const std::string& file, bool clearAll,
                                     bool writeAll);
    // 5: applies a drawing-settings file and rebuilds the polling list.
    // Throws PollcoreConvertError for a damaged integer attribute or a file
    // nested deeper than any the system writes; nothing changes then.
    virtual void LoadDrawingSettings(TDeviceList* devices, const std::string& file);
    // 6
    virtual ~CBaseOnlineConnection();
    // 7: true when open (also when already open); sets csConnected through SetConnectionState.
    virtual bool Connect() = 0;
    // 8: closes; sets csDisconnected.
    virtual bool Disconnect() = 0;
    // 9: fills the sample (value already divided, time, error); false with error set when not read.
    virtual bool ReadMeasurePoint(CMeasurePoint* point, TMeasData* sample) = 0;
    // 10: the plug-in's modal settings dialog.
    virtual void ShowConnectionSettings() = 0;
    // 11: opens the connection and searches the devices; tells the operator when either fails.
    virtual void ConnectAndFindDevices() = 0;
    // 12: constant display name.
    virtual const char* GetConnectionName() = 0;
    // 13: reads m_IniFile; with autoStart also opens and searches at once.
    virtual void LoadConnectionSettings(bool autoStart) = 0;
    // 14: loads a named target; the base does nothing.
    virtual void Load(const std::string& target, bool autoStart);
    // 15: writes the plug-in settings and the target's drawing settings.
    virtual void SaveConnectionSettings() = 0;
    // 16..19: optional features; the base answers false / ignores.
    virtual bool IsPortrelayRequired();
    virtual void SetClientConnection(void* client);   // the viewer's TClientConnection, lent
    virtual bool IsTextbenchSupported();
    virtual bool IsMultiTargetSupported();
    // 20: a device read from its description file and appended; null when the file gave nothing.
    virtual CDevice* CreateDevice(const std::string& deviceType, const std::string& name,
                                  unsigned short address);
    // 21: rebuilds the device list from the line; the base gives null.
    virtual TDeviceList* FindDevices();
    // 22: short text shown after the name in the plug-in selector; the base gives "".
    virtual const char* GetDescription();

    // ---- events ----
    // Creates the event timer owned by parent (a QObject living on the GUI thread).
    void SetParentComponent(QObject* parent);
    void SubscribeEvents(TStateChangedCallback onState, TDevicesChangedCallback onDevices,
                         TTargetChangedCallback onTarget);
    // Any thread: records the bits and has the timer started on the GUI thread.
    void RaiseEvent(int bits);
    // The timer's handler (GUI thread): delivers the pending events in the
    // order state, devices, target.
    void EventTimerTimer(QObject* sender);

    // ---- devices ----
    TDeviceList* GetDevices();   // the same list object for the connection's life
    CDevice* GetDevice(int address);
    void AddDevice(CDevice* device);
    void RemoveDevice(CDevice* device);
    void ClearDevices();

    std::string GetTarget() const;
    void SetTarget(const std::string& target);

    // ---- polling ----
    TMeasPointList* GetPollingPoints();   // the same list object for the connection's life
    void AddPollingPoint(CMeasurePoint* point);
    void RemovePollingPoint(CMeasurePoint* point);
    // Appends one sample per polling point to out; the samples stay the
    // connection's and are valid until the next call. True when at least one
    // point was read.
    bool GetPollingPointsValues(TMeasDataList* out);
    // Any thread: the poll under way (or, when none runs, the next one)
    // marks its remaining samples as errors without reading them.
    void CancelPoll();

    EConnectionState GetConnectionState() const;
    void SetConnectionState(EConnectionState state);

    void SetIniFile(const std::string& path);
    std::string GetIniFile() const;

    // ---- folders ----
    // The xml folder (device description files) and the targets folder
    // (drawing-settings files); by default "xml" and "targets" in the
    // program folder.
    std::string GetXmlDir() const;
    void SetXmlDir(const std::string& folder);
    std::string GetTargetsDir() const;
    void SetTargetsDir(const std::string& folder);
    // The path of a model's description file in the xml folder. A model code
    // comes from the controller: path separators in it are replaced so the
    // path stays inside the xml folder.
    std::string DescriptionFilePath(const std::string& modelCode) const;
    // Process-wide: the folder that new connections take their default xml
    // and targets folders and INI file from, in place of the program folder
    // (for tests that run outside the program folder). "" restores the default.
    static void SetDefaultProgramFolder(const std::string& folder);

protected:
    // While GetPollingPointsValues reads, a number of that poll's own (never
    // 0); 0 outside a poll. A plug-in may share what it learns within one
    // poll (one reply for several points) and forget it at the next.
    unsigned long CurrentPoll() const;

    TMeasDataList* m_AllocatedPointers;   // owned, with its records
    TDeviceList* m_Devices;               // owned, with its devices
    std::atomic<EConnectionState> m_ConnectionState{csDisconnected};
    TStateChangedCallback m_OnStateChanged;
    TTargetChangedCallback m_OnTargetChanged;
    TDevicesChangedCallback m_OnDevicesChanged;
    QTimer* m_EventTimer = nullptr;   // owned by the parent component
    std::atomic<int> m_PendingEvents{0};
    std::string m_Target;
    QObject* m_ParentComponent = nullptr;
    std::string m_XmlDir;
    std::string m_TargetsDir;
    std::string m_IniFile;
    TMeasPointList* m_PollingPoints;   // borrowed points

private:
    void EndEventDelivery();
    void DestroyDevices();

    std::atomic<unsigned long> m_CurrentPoll{0};
    unsigned long m_LastPoll = 0;
    std::atomic<bool> m_PollCancelled{false};

    struct EventLink;
    EventLink* m_EventLink = nullptr;   // the timer's receiver; ends delivery with the object
};
