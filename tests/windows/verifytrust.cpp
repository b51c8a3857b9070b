// Asks Windows whether it trusts the Authenticode signature of each file given, as Explorer and
// SmartScreen ask it: WinVerifyTrust with the generic verify action, without user interface and
// without revocation checks (the tests have no network). Prints a line for each file: the
// result (0x00000000 when trusted, else the HRESULT, such as TRUST_E_NOSIGNATURE), a tab, the
// signer's name where the signature could be read, a tab and the file.
//
//   quorix_verify_trust.exe FILE...
#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>
#include <string>

namespace {

std::wstring signerName(HANDLE state) {
    CRYPT_PROVIDER_DATA *data = WTHelperProvDataFromStateData(state);
    CRYPT_PROVIDER_SGNR *signer = data ? WTHelperGetProvSignerFromChain(data, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT *cert = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (!cert || !cert->pCert)
        return {};
    wchar_t name[256] = {};
    CertGetNameStringW(cert->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 256);
    return name;
}

} // namespace

int wmain(int argc, wchar_t *argv[]) {
    if (argc < 2) {
        std::fputs("usage: quorix_verify_trust FILE...\n", stderr);
        return 2;
    }
    bool allTrusted = true;
    for (int i = 1; i < argc; ++i) {
        WINTRUST_FILE_INFO file = {};
        file.cbStruct = sizeof file;
        file.pcwszFilePath = argv[i];
        WINTRUST_DATA trust = {};
        trust.cbStruct = sizeof trust;
        trust.dwUIChoice = WTD_UI_NONE;
        trust.fdwRevocationChecks = WTD_REVOKE_NONE;
        trust.dwUnionChoice = WTD_CHOICE_FILE;
        trust.pFile = &file;
        trust.dwStateAction = WTD_STATEACTION_VERIFY;
        GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
        const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
        const std::wstring signer = signerName(trust.hWVTStateData);
        trust.dwStateAction = WTD_STATEACTION_CLOSE;
        WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
        std::wprintf(L"0x%08lx\t%ls\t%ls\n", static_cast<unsigned long>(result), signer.c_str(),
                     argv[i]);
        allTrusted = allTrusted && result == 0;
    }
    std::fflush(stdout);
    return allTrusted ? 0 : 1;
}
