// A DLL planted beside a program under the name of one of Windows' DLLs, as in a Downloads
// folder: loaded, it leaves a mark, a file named as itself with ".ran" added. What the program
// takes from the real DLL it exports as `planted`, which does nothing
// (tests/windows/systemdlls.py).
#include <windows.h>

extern "C" void planted() {}

extern "C" BOOL WINAPI DllMain(HINSTANCE dll, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        wchar_t path[MAX_PATH + 8];
        const DWORD length = GetModuleFileNameW(dll, path, MAX_PATH);
        lstrcpyW(path + length, L".ran");
        CloseHandle(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    return TRUE;
}
