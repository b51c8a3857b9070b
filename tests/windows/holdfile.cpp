// Holds a file open for a while, as virus scanners, sync clients and the search indexer do right
// after it changes: for reading, sharing reading (and, with "read-write", writing) but never
// deletion. Prints "held" once the file is open and lets go when the time is up; prints the
// Windows error and ends with 1 when the file cannot be opened.
//
//   quorix_hold_file PATH MILLISECONDS [read|read-write]
#include <cstdio>
#include <cwchar>
#include <windows.h>

int wmain(int argc, wchar_t **argv) {
    if (argc < 3) {
        std::fputs("usage: quorix_hold_file PATH MILLISECONDS [read|read-write]\n", stderr);
        return 2;
    }
    const DWORD share = argc > 3 && std::wcscmp(argv[3], L"read-write") == 0
                            ? FILE_SHARE_READ | FILE_SHARE_WRITE
                            : FILE_SHARE_READ;
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("error %lu\n", GetLastError());
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    Sleep(DWORD(std::wcstoul(argv[2], nullptr, 10)));
    CloseHandle(file);
    return 0;
}
