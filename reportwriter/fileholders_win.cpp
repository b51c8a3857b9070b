#include "fileholders.h"

#include "nativepath_win.h"

#include <qt_windows.h>
#include <restartmanager.h>
#include <string>
#include <vector>

namespace quorix {

namespace {

// A Restart Manager session, which only lists: Quorix never asks it to close a program.
class RestartManagerSession {
public:
    RestartManagerSession() {
        WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
        m_open = RmStartSession(&m_handle, 0, key) == ERROR_SUCCESS;
    }
    ~RestartManagerSession() {
        if (m_open)
            RmEndSession(m_handle);
    }
    RestartManagerSession(const RestartManagerSession &) = delete;
    RestartManagerSession &operator=(const RestartManagerSession &) = delete;

    bool isOpen() const { return m_open; }
    DWORD handle() const { return m_handle; }

private:
    DWORD m_handle = 0;
    bool m_open = false;
};

} // namespace

QStringList programsHolding(const QStringList &paths) {
    RestartManagerSession session;
    if (!session.isOpen())
        return {};
    // In the form the files were reached in, which also names them past 260 characters.
    std::vector<std::wstring> names;
    for (const QString &path : paths)
        names.push_back(nativePath(path));
    std::vector<LPCWSTR> files;
    for (const std::wstring &name : names)
        files.push_back(name.c_str());
    if (RmRegisterResources(session.handle(), UINT(files.size()), files.data(), 0, nullptr, 0,
                            nullptr) != ERROR_SUCCESS)
        return {};
    // The list may grow between asking its size and fetching it.
    std::vector<RM_PROCESS_INFO> found;
    DWORD result = ERROR_MORE_DATA;
    for (int tries = 0; tries < 3 && result == ERROR_MORE_DATA; ++tries) {
        UINT needed = 0;
        UINT count = UINT(found.size());
        DWORD reasons = 0;
        result = RmGetList(session.handle(), &needed, &count, found.data(), &reasons);
        if (result == ERROR_MORE_DATA)
            found.resize(needed);
        else
            found.resize(count);
    }
    QStringList programs;
    if (result != ERROR_SUCCESS)
        return programs;
    for (const RM_PROCESS_INFO &process : found) {
        const QString name = QString::fromWCharArray(process.strAppName).trimmed();
        if (process.Process.dwProcessId != GetCurrentProcessId() && !name.isEmpty() &&
            !programs.contains(name))
            programs.append(name);
    }
    return programs;
}

} // namespace quorix
