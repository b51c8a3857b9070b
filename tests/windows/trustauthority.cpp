// Makes Windows trust a certificate authority for the current user, as a company's IT makes its
// people's machines trust its own: the Windows program's https tests trust the test authority this
// way, while the program itself keeps every check of its own. The machine's store would serve on
// Windows, but Wine 10 fills the machine's store from the host's authorities alone and never reads
// one added there; both read the user's. Windows asks the user first, Wine does not.
//
//   quorix_trust_authority.exe CERTIFICATE.pem
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int wmain(int argc, wchar_t *argv[]) {
    if (argc != 2) {
        std::fputs("usage: quorix_trust_authority CERTIFICATE.pem\n", stderr);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string pem{std::istreambuf_iterator<char>(file), {}};
    DWORD size = 0;
    if (pem.empty() || !CryptStringToBinaryA(pem.data(), DWORD(pem.size()),
                                             CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                                             nullptr)) {
        std::fputs("not a PEM certificate\n", stderr);
        return 1;
    }
    std::vector<BYTE> der(size);
    CryptStringToBinaryA(pem.data(), DWORD(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                         &size, nullptr, nullptr);
    HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                    CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    const bool added = root && CertAddEncodedCertificateToStore(
                                   root, X509_ASN_ENCODING, der.data(), size,
                                   CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    if (root)
        CertCloseStore(root, 0);
    if (!added) {
        std::fprintf(stderr, "the authority could not be added: error %lu\n", GetLastError());
        return 1;
    }
    return 0;
}
