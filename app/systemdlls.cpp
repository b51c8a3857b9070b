// Windows alone: quorix.exe takes Windows' DLLs from the system's folder only. Windows looks
// beside the program first otherwise, so a DLL with the name of one Qt needs (VERSION, WINMM,
// dwmapi, d3d11, CRYPT32...: those not among the KnownDLLs), planted in the folder the program
// was downloaded to, would run inside Quorix. Qt's plugins are linked in: nothing is to be found
// beside the program.
#include <windows.h>

#include <cstddef>

namespace {

// The load configuration directory of a 64-bit program, up to the SEH fields (Windows 7's size).
// MinGW-w64's header calls DependentLoadFlags Reserved1.
struct LoadConfig {
    DWORD Size;
    DWORD TimeDateStamp;
    WORD MajorVersion;
    WORD MinorVersion;
    DWORD GlobalFlagsClear;
    DWORD GlobalFlagsSet;
    DWORD CriticalSectionDefaultTimeout;
    ULONGLONG DeCommitFreeBlockThreshold;
    ULONGLONG DeCommitTotalFreeThreshold;
    ULONGLONG LockPrefixTable;
    ULONGLONG MaximumAllocationSize;
    ULONGLONG VirtualMemoryThreshold;
    ULONGLONG ProcessAffinityMask;
    DWORD ProcessHeapFlags;
    WORD CSDVersion;
    WORD DependentLoadFlags; // where the loader looks for the DLLs the program imports
    ULONGLONG EditList;
    ULONGLONG SecurityCookie; // none: the MinGW-w64 runtime sets up its own
    ULONGLONG SEHandlerTable;
    ULONGLONG SEHandlerCount;
};
static_assert(offsetof(LoadConfig, DependentLoadFlags) == 78 && sizeof(LoadConfig) == 112);

// The same for what is loaded at run time, from before main on.
[[gnu::constructor]] void loadSystemDllsOnly() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

constexpr LoadConfig systemDllsOnly() {
    LoadConfig config{};
    config.Size = sizeof(LoadConfig);
    config.DependentLoadFlags = LOAD_LIBRARY_SEARCH_SYSTEM32;
    return config;
}

} // namespace

// By this name the program's header is pointed at it (cmake/loadconfig.py, where the linker does
// not); -Wl,--require-defined keeps it through --gc-sections.
extern "C" const LoadConfig _load_config_used = systemDllsOnly();
