#!/usr/bin/python3
"""A code-signing test authority made for a test run, and an RFC 3161 time-stamping server on
127.0.0.1 that answers for it (openssl ts). Run alone, it makes the authority in the folder given,
prints the time-stamping server's URL and serves until it is ended.

  tests/support/testauthority.py FOLDER
"""
import http.server
import os
import subprocess
import sys
import tempfile
import textwrap
import threading

PASSWORD = "correct horse battery staple"


def openssl(*arguments, cwd):
    subprocess.run(("openssl",) + arguments, check=True, capture_output=True, cwd=cwd)


class Authority:
    """A certificate authority with a code-signing certificate (signer.p12, with PASSWORD;
    signer.key and signer-chain.pem) and a time-stamping certificate, and another authority that
    nobody trusts, in a folder of their own."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder)

        def path(name):
            return os.path.join(folder, name)

        def certificate(name, issuer, subject, extensions):
            openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key",
                    "-out", f"{name}.csr", "-subj", subject, cwd=folder)
            with open(path(f"{name}.ext"), "w", encoding="ascii") as stream:
                stream.write(extensions)
            openssl("x509", "-req", "-in", f"{name}.csr", "-CA", f"{issuer}.pem",
                    "-CAkey", f"{issuer}.key", "-CAcreateserial",
                    "-days", "2", "-extfile", f"{name}.ext", "-out", f"{name}.pem", cwd=folder)

        for name, subject in (("authority", "/CN=Quorix Test Authority"),
                              ("stranger", "/CN=Untrusted Test Authority")):
            openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key",
                    "-out", f"{name}.pem", "-days", "2", "-subj", subject,
                    "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
        code_signing = "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n" \
                       "extendedKeyUsage=codeSigning\n"
        certificate("signer", "authority", "/O=Corvanne Technologies/CN=Corvanne Technologies",
                    code_signing)
        certificate("timestamps", "authority", "/CN=Quorix Test Time Stamps",
                    "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                    "extendedKeyUsage=critical,timeStamping\n")
        with open(path("signer-chain.pem"), "w", encoding="ascii") as chain:
            for part in ("signer", "authority"):
                with open(path(f"{part}.pem"), encoding="ascii") as stream:
                    chain.write(stream.read())
        openssl("pkcs12", "-export", "-inkey", "signer.key", "-in", "signer.pem",
                "-certfile", "authority.pem", "-out", "signer.p12",
                "-passout", f"pass:{PASSWORD}", cwd=folder)
        self.pem = path("authority.pem")
        self.stranger_pem = path("stranger.pem")
        self.pkcs12 = path("signer.p12")

    def path(self, name):
        return os.path.join(self.folder, name)


class TimeStamps(http.server.ThreadingHTTPServer):
    """An RFC 3161 time-stamping server on 127.0.0.1, answering with openssl ts."""

    def __init__(self, authority):
        folder = authority.folder
        with open(os.path.join(folder, "ts.cnf"), "w", encoding="ascii") as stream:
            stream.write(textwrap.dedent(f"""\
                [tsa]
                default_tsa = tsa_config
                [tsa_config]
                serial = {folder}/ts-serial
                signer_cert = {folder}/timestamps.pem
                certs = {folder}/authority.pem
                signer_key = {folder}/timestamps.key
                signer_digest = sha256
                default_policy = 1.3.6.1.4.1.57264.1
                digests = sha256, sha384, sha512
                accuracy = secs:1
                ess_cert_id_alg = sha256
                """))
        with open(os.path.join(folder, "ts-serial"), "w", encoding="ascii") as stream:
            stream.write("01\n")
        config = os.path.join(folder, "ts.cnf")

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = self.rfile.read(int(self.headers["Content-Length"]))
                with tempfile.TemporaryDirectory() as work:
                    with open(os.path.join(work, "query"), "wb") as stream:
                        stream.write(query)
                    subprocess.run(["openssl", "ts", "-reply", "-config", config,
                                    "-queryfile", "query", "-out", "reply"], cwd=work,
                                   check=True, capture_output=True)
                    with open(os.path.join(work, "reply"), "rb") as stream:
                        reply = stream.read()
                self.send_response(200)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

            def log_message(self, *arguments):
                pass

        super().__init__(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server_address[1]}/"
        threading.Thread(target=self.serve_forever, daemon=True).start()


if __name__ == "__main__":
    authority = Authority(sys.argv[1])
    server = TimeStamps(authority)
    print(server.url, flush=True)
    threading.Event().wait()
