/*
 * Puts one storage object in front of a separate log writer and log reader. Open closes both, then
 * starts the one the mode asks for and rebuilds the point list from what that side reports.
 * WriteValues then goes to the writer and ReadValues to the reader, each refusing when its side is
 * not open. Open, WriteValues and ReadValues run inside Guarded, so an exception becomes a false
 * result with its text in the shared error string.
 */
#include "Log.h"

#include <exception>
#include <memory>
#include <new>

#include "LogReader.h"
#include "LogWriter.h"
#include "platform/Clock.h"

// Holds the settings and header gathered before Open, the two log sides, and the objects lent out
// to callers.
struct CLog::Impl {
    explicit Impl(platform::Clock& clock) : writer(clock) {}

    std::string path;
    recstore::WriterSettings settings;
    // Outlives Open and Close: AddPoint keeps appending until ClearPoints, so a new header needs
    // ClearPoints first.
    std::vector<recstore::LogPoint> header;
    recstore::LogWriter writer;
    recstore::LogReader reader;
    // The file's points for GetPoints; kept until the next Open.
    std::vector<std::unique_ptr<CMeasurePoint>> points;
    // Raw pointers to the objects owned by points, in the same order; the two are always cleared
    // together.
    TMeasPointList pointList;
    // Pointers into the reader's current batch, filled anew for each callback.
    std::vector<TMeasDataList> batchLists;
    std::string error;

    bool Fail(const std::string& text) {
        error = text;
        return false;
    }

    // Each object sits behind its own unique_ptr, so the addresses in pointList stay good while
    // points grows. indexInLog counts from 0: the third point of the file gets 2.
    void MakePoints(const std::vector<recstore::LogPoint>& filePoints) {
        points.clear();
        pointList.clear();
        for (size_t i = 0; i < filePoints.size(); ++i) {
            auto point = std::make_unique<CMeasurePoint>();
            point->SetName(filePoints[i].name);
            point->SetUnit(filePoints[i].unit);
            point->SetLogDeviceName(filePoints[i].device);
            point->GetDrawingSettings()->indexInLog = static_cast<int>(i);
            pointList.push_back(point.get());
            points.push_back(std::move(point));
        }
    }

    // Both sides are closed and the old points dropped before anything can fail, so after a failed
    // open GetPoints returns null.
    bool OpenIn(eOpenMode mode) {
        writer.Close();
        reader.Close();
        points.clear();
        pointList.clear();
        if (path.empty()) return Fail("no log file named");
        switch (mode) {
        case omRead:
            if (!reader.Open(path)) return Fail(reader.Error());
            MakePoints(reader.Points());
            return true;
        case omCreate:
        case omAppend: {
            bool ok = mode == omCreate ? writer.Create(path, header, settings)
                                       : writer.Append(path, header, settings);
            if (!ok) return Fail(writer.Error());
            MakePoints(writer.FilePoints());
            return true;
        }
        }
        // Reached only by a number cast to eOpenMode that is none of its three values.
        return Fail("unknown open mode " + std::to_string(static_cast<int>(mode)));
    }

    bool Read(const TReadValuesCallback& callback, int tag, int batchCycles) {
        if (!reader.IsOpen()) return Fail("the log is not open for reading");
        if (!callback) return Fail("no callback for the values");
        batchLists.assign(reader.Points().size(), {});
        bool ok = reader.Read(batchCycles, [&](std::vector<std::vector<TMeasData>>& batch, int progress) {
            for (size_t i = 0; i < batch.size(); ++i) {
                TMeasDataList& list = batchLists[i];
                list.resize(batch[i].size());
                // The samples are not copied: a batch {{a, b}, {c}} is passed on as {{&a, &b},
                // {&c}}. The reader clears its lists after a batch, so the pointers must not be
                // kept past the callback.
                for (size_t k = 0; k < list.size(); ++k) list[k] = &batch[i][k];
            }
            callback(tag, batchLists, progress);
        });
        // The samples behind these pointers are gone once the reader has returned.
        batchLists.clear();
        return ok || Fail(reader.Error());
    }
};

namespace {

// Failures leave the library as results, never as exceptions.
template <typename Fn>
bool Guarded(std::string& error, Fn&& fn) {
    // An exception thrown by the caller's own read callback ends here too. bad_alloc derives from
    // std::exception, so its handler has to come first.
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unexpected failure";
    }
    return false;
}

}  // namespace

CLog::CLog() : CLog(platform::SystemClock()) {}

CLog::CLog(platform::Clock& clock) : m_Impl(std::make_unique<Impl>(clock)) {}

// Defined here because unique_ptr can only delete Impl where the type is complete.
CLog::~CLog() = default;

void CLog::SetLogFile(const std::string& path) { m_Impl->path = path; }

void CLog::SetFileFullOperation(int operation) {
    // Any number other than ffoCopyAndClear falls back to deleting the oldest values; 7, for
    // example, gives ffoDeleteOldest.
    m_Impl->settings.fullOperation = operation == ffoCopyAndClear ? ffoCopyAndClear : ffoDeleteOldest;
}

void CLog::SetPeriodFileSaving(ePeriodFileSaving saving) {
    // A value outside the enum turns period saving off.
    m_Impl->settings.period = saving >= pfsNone && saving <= pfsMonthly ? saving : pfsNone;
}

void CLog::SetMaxValuePoints(int maxValues) { m_Impl->settings.maxValues = maxValues; }

bool CLog::IsOpen() const { return m_Impl->writer.IsOpen() || m_Impl->reader.IsOpen(); }

bool CLog::Open(eOpenMode mode) {
    m_Impl->error.clear();
    return Guarded(m_Impl->error, [&] { return m_Impl->OpenIn(mode); });
}

// Leaves the points alone, so a list from GetPoints stays usable until the next Open.
void CLog::Close() {
    m_Impl->writer.Close();
    m_Impl->reader.Close();
}

void CLog::AddPoint(const std::string& deviceLabel, const std::string& name, const std::string& unit,
                    bool /*isNotLast: the header ends at Open*/) {
    m_Impl->header.push_back({0, deviceLabel, name, unit});
}

void CLog::ClearPoints() { m_Impl->header.clear(); }

bool CLog::WriteValues(const TMeasDataList& values) {
    Impl& impl = *m_Impl;
    return Guarded(impl.error, [&] {
        if (!impl.writer.IsOpen()) return impl.Fail("the log is not open for writing");
        bool ok = impl.writer.Write(values);
        // Copied after success as well, so the text always belongs to the latest write.
        impl.error = impl.writer.Error();
        return ok;
    });
}

std::string CLog::GetErrorText() const { return m_Impl->error; }

TMeasPointList* CLog::GetPoints() { return m_Impl->pointList.empty() ? nullptr : &m_Impl->pointList; }

bool CLog::ReadValues(const TReadValuesCallback& callback, int tag, int batchCycles) {
    m_Impl->error.clear();
    return Guarded(m_Impl->error, [&] { return m_Impl->Read(callback, tag, batchCycles); });
}
