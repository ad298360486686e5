// Discovery and choice of the connection plug-in: every "*_Connection.so" of
// the program folder is loaded and asked for a connection object; one object
// and its library are kept, the others are destroyed and closed.
#include "Main.h"

#include <dlfcn.h>

#include <QCheckBox>
#include <QListWidget>

#include "OnlineConnectionSelector.h"
#include "platform/DebugOut.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

namespace {

// A loaded plug-in: its object together with the library that holds the object's code. The two are
// kept or released as a pair.
struct Candidate {
    CBaseOnlineConnection* object;
    void* module;
};

// A plug-in that cannot give an object is passed over quietly; the trace
// tells the developer why.
CBaseOnlineConnection* CreateFromModule(void* module, const std::string& name) {
    void* symbol = dlsym(module, CREATE_INSTANCE_EXPORT);
    if (!symbol) {
        platform::OutputDebugString(name + ": no " + CREATE_INSTANCE_EXPORT);
        return nullptr;
    }
    try {
        // Any exception is swallowed here, so it is over and done with before the caller closes
        // the library it came from.
        return reinterpret_cast<TCreateInstanceProc>(symbol)();
    } catch (...) {
        platform::OutputDebugString(name + ": " + CREATE_INSTANCE_EXPORT + " failed");
        return nullptr;
    }
}

// Builds the line shown to the user: name "A" with description "B" gives "A (B)", and a null or
// empty description gives just "A". A null name counts as empty.
std::string SelectorLine(CBaseOnlineConnection* c) {
    const char* name = c->GetConnectionName();
    const char* description = c->GetDescription();
    std::string line = name ? name : "";
    if (description && *description) line += std::string(" (") + description + ")";
    return line;
}

}  // namespace

void TMainTrendiForm::LoadConnectionPlugin() {
    std::vector<Candidate> candidates;
    // Sorted names, so the order is stable.
    for (const std::string& name : platform::ListFiles(m_Options.programFolder, kConnectionPluginMask)) {
        if (candidates.size() >= static_cast<size_t>(MAX_CONNECTION_PLUGINS)) {
            platform::OutputDebugString("More than 20 connection plug-ins; the rest are not loaded");
            break;
        }
        const std::string path = platform::JoinPath(m_Options.programFolder, name);
        // RTLD_NOW makes a library with missing symbols fail here and not later in use. RTLD_LOCAL
        // keeps the plug-ins' equally named exports apart.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* why = dlerror();
            platform::OutputDebugString(path + ": " + (why ? why : "not loaded"));
            continue;
        }
        CBaseOnlineConnection* object = CreateFromModule(module, name);
        if (!object) {
            dlclose(module);
            continue;
        }
        candidates.push_back({object, module});
    }

    if (candidates.empty()) {
        platform::ShowMessage("Yhteys-plugineja ei löydy");
        m_TerminateRequested = true;
        return;
    }

    // Stays -1 until a candidate is picked.
    int chosen = -1;
    if (candidates.size() == 1) {
        chosen = 0;
    } else {
        // The stored name is tried only when the settings allow skipping the question. If no
        // plug-in has that name, chosen stays -1 and the user is asked after all.
        if (m_Settings.AutoStart || m_Settings.IgnoreConnectionSelector) {
            for (size_t i = 0; i < candidates.size(); ++i) {
                const char* name = candidates[i].object->GetConnectionName();
                if (name && m_Settings.ConnectionName == name) chosen = static_cast<int>(i);
            }
        }
        if (chosen < 0) {
            std::vector<CBaseOnlineConnection*> objects;
            for (const Candidate& c : candidates) objects.push_back(c.object);
            AskConnectionChoice(objects, &chosen);
        }
    }

    // With 3 candidates and chosen 1, numbers 0 and 2 are released. If the user cancelled, chosen
    // is still -1, so all are released and m_Connection is left as it was.
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (static_cast<int>(i) == chosen) {
            m_Connection = candidates[i].object;
            m_PluginModule = candidates[i].module;
        } else {
            // The object's code lives in its library: destroy first, then close.
            delete candidates[i].object;
            dlclose(candidates[i].module);
        }
    }
}

// Rows are added in candidate order, so the row number is the candidate's index. On cancel or
// without a row it returns false and leaves both *chosen and the setting untouched.
bool TMainTrendiForm::AskConnectionChoice(const std::vector<CBaseOnlineConnection*>& candidates, int* chosen) {
    TFormOnlineConnectionSelector dialog(this);
    for (CBaseOnlineConnection* c : candidates)
        dialog.ListBoxConnections->addItem(QString::fromStdString(SelectorLine(c)));
    dialog.ListBoxConnections->setCurrentRow(0);
    // The options may supply a function that answers in place of the modal dialog.
    const int result = m_Options.runSelector ? m_Options.runSelector(dialog) : dialog.exec();
    const int row = dialog.ListBoxConnections->currentRow();
    if (result != QDialog::Accepted || row < 0 || row >= static_cast<int>(candidates.size())) return false;
    *chosen = row;
    m_Settings.IgnoreConnectionSelector = dialog.IgnoreDllSelectorCheckBox->isChecked();
    return true;
}
