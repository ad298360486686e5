/*
 * Keeps a connection's devices and polling list and runs a poll over that list, handing each point
 * to ReadMeasurePoint. Changes to devices, target or connection state are stored first and then
 * announced through RaiseEvent, which records a bit; the callbacks run later from the event timer
 * and read the values as they are by then. The samples of a poll are shared with the caller but
 * stay owned here, until the next poll or the destructor frees them.
 */
#include "BaseOnlineConnection.h"

#include <algorithm>
#include <mutex>

#include "platform/DateTime.h"
#include "platform/DebugOut.h"
#include "platform/Files.h"
#include "platform/Process.h"

namespace {

std::mutex g_FolderMutex;
std::string g_DefaultProgramFolder;   // "" = the running program's folder

// Returns a copy made under the lock, so a caller never holds a reference to a string that
// SetDefaultProgramFolder is replacing.
std::string DefaultProgramFolder() {
    std::lock_guard<std::mutex> lock(g_FolderMutex);
    return g_DefaultProgramFolder.empty() ? platform::ProgramFolder() : g_DefaultProgramFolder;
}

}  // namespace

// Takes effect for connections constructed afterwards, since the constructor reads the folder
// once. An empty folder brings back the running program's own.
void CBaseOnlineConnection::SetDefaultProgramFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_FolderMutex);
    g_DefaultProgramFolder = folder;
}

CBaseOnlineConnection::CBaseOnlineConnection()
    : m_AllocatedPointers(new TMeasDataList),
      m_Devices(new TDeviceList),
      m_PollingPoints(new TMeasPointList) {
    const std::string folder = DefaultProgramFolder();
    m_XmlDir = platform::JoinPath(folder, "xml");
    m_TargetsDir = platform::JoinPath(folder, "targets");
    // The settings file takes the program's name but lies in the default folder: a program file
    // poll.exe gives poll.INI there.
    m_IniFile = platform::JoinPath(
        folder, platform::ChangeFileExt(platform::ExtractFileName(platform::ProgramPath()), ".INI"));
}

// Delivery ends first because the timer's handler uses this object and hands out m_Devices.
// DestroyDevices still needs both lists, so they are deleted after it. Samples of the last poll go
// too, so callers must have dropped them.
CBaseOnlineConnection::~CBaseOnlineConnection() {
    EndEventDelivery();
    DestroyDevices();
    delete m_Devices;
    delete m_PollingPoints;
    for (TMeasData* d : *m_AllocatedPointers) delete d;
    delete m_AllocatedPointers;
}

// The polling list is emptied along with the devices, so no entry refers to a point of a deleted
// device.
void CBaseOnlineConnection::DestroyDevices() {
    for (CDevice* d : *m_Devices) delete d;
    m_Devices->clear();
    m_PollingPoints->clear();
}

// ---- optional slots: neutral answers ----

void CBaseOnlineConnection::Load(const std::string&, bool) {}
bool CBaseOnlineConnection::IsPortrelayRequired() { return false; }
void CBaseOnlineConnection::SetClientConnection(void*) {}
bool CBaseOnlineConnection::IsTextbenchSupported() { return false; }
bool CBaseOnlineConnection::IsMultiTargetSupported() { return false; }
TDeviceList* CBaseOnlineConnection::FindDevices() { return nullptr; }
const char* CBaseOnlineConnection::GetDescription() { return ""; }

CDevice* CBaseOnlineConnection::CreateDevice(const std::string& deviceType, const std::string& name,
                                             unsigned short address) {
    platform::OutputDebugString("CreateDevice(" + deviceType + "," + name + "," + std::to_string(address));
    CDevice* device = new CDevice;
    device->SetDeviceTypeStr(deviceType);
    device->SetName(name);
    device->SetIndex(address);
    // The device joins the list only once its description has been read. On failure it is deleted,
    // nothing is announced and the caller gets null.
    if (!GetMeasurePoints(device, DescriptionFilePath(deviceType))) {
        delete device;
        return nullptr;
    }
    m_Devices->push_back(device);
    RaiseEvent(EVENT_DEVICES_CHANGED);
    return device;
}

// ---- devices ----

TDeviceList* CBaseOnlineConnection::GetDevices() { return m_Devices; }

// When two devices have the same index, the one added first is found.
CDevice* CBaseOnlineConnection::GetDevice(int address) {
    for (CDevice* d : *m_Devices)
        if (d->GetIndex() == address) return d;
    return nullptr;
}

// Ownership passes to the connection: RemoveDevice, ClearDevices or the destructor will delete the
// device.
void CBaseOnlineConnection::AddDevice(CDevice* device) {
    if (!device) return;
    m_Devices->push_back(device);
    RaiseEvent(EVENT_DEVICES_CHANGED);
}

void CBaseOnlineConnection::RemoveDevice(CDevice* device) {
    if (!device) return;
    auto it = std::find(m_Devices->begin(), m_Devices->end(), device);
    if (it == m_Devices->end()) return;   // not ours: destroying it would free a stranger's device
    m_Devices->erase(it);
    const unsigned short address = static_cast<unsigned short>(device->GetIndex());
    // The predicate reads each point, so this must run before the device is deleted; afterwards
    // the next poll finds no point of it.
    std::erase_if(*m_PollingPoints,
                  [address](CMeasurePoint* p) { return p->GetParentDeviceID() == address; });
    delete device;
    RaiseEvent(EVENT_DEVICES_CHANGED);
}

void CBaseOnlineConnection::ClearDevices() {
    DestroyDevices();
    RaiseEvent(EVENT_DEVICES_CHANGED);
}

std::string CBaseOnlineConnection::GetTarget() const { return m_Target; }

void CBaseOnlineConnection::SetTarget(const std::string& target) {
    m_Target = target;
    RaiseEvent(EVENT_TARGET_CHANGED);
}

// ---- polling ----

TMeasPointList* CBaseOnlineConnection::GetPollingPoints() { return m_PollingPoints; }

void CBaseOnlineConnection::AddPollingPoint(CMeasurePoint* point) {
    if (!point) return;
    point->SetPollint(true);
    m_PollingPoints->push_back(point);
}

void CBaseOnlineConnection::RemovePollingPoint(CMeasurePoint* point) {
    auto it = std::find(m_PollingPoints->begin(), m_PollingPoints->end(), point);
    if (it != m_PollingPoints->end()) m_PollingPoints->erase(it);
}

// Appends one sample per polling point to out, in list order, so entry n belongs to point n if out
// came in empty. The samples of the previous call are freed first, so its pointers must no longer
// be used. The result is true as soon as one point was read: with three points of which one fails,
// out gains three samples and the answer is true.
bool CBaseOnlineConnection::GetPollingPointsValues(TMeasDataList* out) {
    if (!out) return false;
    platform::OutputDebugString("Before free m_AllocatedPointers");
    for (TMeasData* d : *m_AllocatedPointers) delete d;
    m_AllocatedPointers->clear();
    platform::OutputDebugString("After free m_AllocatedPointers");
    bool anyRead = false;
    m_AllocatedPointers->reserve(m_PollingPoints->size());
    // Poll number 0 means that no poll is running, so a counter that wraps round to 0 moves on to
    // 1.
    if (++m_LastPoll == 0) ++m_LastPoll;
    m_CurrentPoll = m_LastPoll;
    for (CMeasurePoint* point : *m_PollingPoints) {
        TMeasData* sample = new TMeasData;
        sample->time = platform::Now();
        // A cancelled poll still delivers a sample for every point. Cancelled while the second of
        // five is read, it marks samples three to five as errors without reading them.
        if (m_PollCancelled)
            sample->error = true;
        else if (ReadMeasurePoint(point, sample))
            anyRead = true;
        out->push_back(sample);
        m_AllocatedPointers->push_back(sample);
    }
    m_CurrentPoll = 0;
    m_PollCancelled = false;
    return anyRead;
}

// Sets a flag that the polling loop checks before each point and clears when it ends.
void CBaseOnlineConnection::CancelPoll() { m_PollCancelled = true; }

unsigned long CBaseOnlineConnection::CurrentPoll() const { return m_CurrentPoll.load(); }

EConnectionState CBaseOnlineConnection::GetConnectionState() const { return m_ConnectionState.load(); }

void CBaseOnlineConnection::SetConnectionState(EConnectionState state) {
    // Stored before the event is raised, because delivery reads the state at that time. Two quick
    // changes can therefore arrive as one callback with the later state.
    m_ConnectionState.store(state);
    RaiseEvent(EVENT_STATE_CHANGED);
}

void CBaseOnlineConnection::SetIniFile(const std::string& path) { m_IniFile = path; }
std::string CBaseOnlineConnection::GetIniFile() const { return m_IniFile; }

// ---- folders ----

std::string CBaseOnlineConnection::GetXmlDir() const { return m_XmlDir; }
void CBaseOnlineConnection::SetXmlDir(const std::string& folder) { m_XmlDir = folder; }
std::string CBaseOnlineConnection::GetTargetsDir() const { return m_TargetsDir; }
void CBaseOnlineConnection::SetTargetsDir(const std::string& folder) { m_TargetsDir = folder; }

std::string CBaseOnlineConnection::DescriptionFilePath(const std::string& modelCode) const {
    std::string name = modelCode;
    // A slash in a model code would otherwise name a subfolder: AB/2 is looked up as AB_2.xml.
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    return platform::JoinPath(m_XmlDir, name + ".xml");
}
