#!/usr/bin/python3
"""Makes the encrypted-package fixtures (run once; the outputs are committed).

  plain.xlsx            a small workbook written by LibreOffice (the plain package)
  agile_python.xlsx     plain.xlsx, agile encryption (AES-256, SHA-512, 100,000 rounds)
  standard_python.xlsx  plain.xlsx, standard encryption (AES-128, SHA-1)
  standard_libreoffice.xlsx  the sheet saved by LibreOffice with a password (LibreOffice 7.4
                        writes standard encryption when asked through UNO; its agile export
                        fails there)
  standard_libreoffice.zip   that file decrypted by msoffcrypto-tool

Every encrypted file uses password "secret". The encryption below is written from the published
format with Python's hashlib and the `cryptography` package, independently of the C++ code, and
every file is checked by decrypting it with msoffcrypto-tool, a third implementation.

Needs the Debian packages libreoffice-calc-nogui, python3-uno, python3-cryptography and
python3-msoffcrypto-tool.
"""
import base64
import hashlib
import hmac
import os
import struct
import subprocess
import sys
import tempfile
import time

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

HERE = os.path.dirname(os.path.abspath(__file__))
PASSWORD = "secret"


def libreoffice_xlsx(csv_path, out_path, password=None):
    import uno
    from com.sun.star.beans import NamedValue, PropertyValue

    profile = tempfile.mkdtemp(prefix="lo-profile-")
    pipe = "tbxfixtures%d" % os.getpid()
    proc = subprocess.Popen([
        "soffice", "--headless", "--invisible", "--norestore", "--nologo",
        "-env:UserInstallation=file://" + profile, "--accept=pipe,name=%s;urp;" % pipe])
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        for _ in range(120):
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                time.sleep(0.5)
        else:
            sys.exit("LibreOffice did not start")
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)

        def prop(name, value):
            p = PropertyValue()
            p.Name, p.Value = name, value
            return p

        # The peer's own filter for a file name's extension (its default for that format).
        detection = ctx.ServiceManager.createInstanceWithContext(
            "com.sun.star.document.TypeDetection", ctx)

        def filter_for(path):
            kind = detection.queryTypeByURL(uno.systemPathToFileUrl(path))
            return {p.Name: p.Value for p in detection.getByName(kind)}["PreferredFilter"]

        doc = desktop.loadComponentFromURL(
            uno.systemPathToFileUrl(csv_path), "_blank", 0,
            (prop("Hidden", True), prop("FilterName", filter_for(csv_path)),
             prop("FilterOptions", "44,34,76,1")))
        args = [prop("FilterName", filter_for(out_path)), prop("Overwrite", True)]
        if password:
            data = []
            for name, value in (("OOXPassword", password), ("CryptoType", "Standard")):
                nv = NamedValue()
                nv.Name, nv.Value = name, value
                data.append(nv)
            args.append(prop("EncryptionData",
                             uno.Any("[]com.sun.star.beans.NamedValue", tuple(data))))
        uno.invoke(doc, "storeToURL", (uno.systemPathToFileUrl(out_path), tuple(args)))
        doc.close(True)
        try:
            desktop.terminate()
        except Exception:
            pass
    finally:
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


# --- compound file writer: version 3, 512-byte sectors, streams in the root storage ---

END, FREE, FATSECT = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD


def compound_file(streams):
    """streams: list of (name, bytes) in name order (shorter names first)."""
    S, CUTOFF = 512, 4096
    mini, minifat, starts = bytearray(), [], {}
    for name, data in streams:
        if 0 < len(data) < CUTOFF:
            first, count = len(minifat), (len(data) + 63) // 64
            minifat += [first + k + 1 for k in range(count - 1)] + [END]
            starts[name] = first
            mini += data + bytes(count * 64 - len(data))
    big = [(n, d) for n, d in streams if len(d) >= CUTOFF]
    nsec = lambda n, unit=S: (n + unit - 1) // unit
    dir_secs = nsec((len(streams) + 1) * 128)
    body = dir_secs + nsec(len(minifat) * 4) + nsec(len(mini)) + sum(nsec(len(d)) for _, d in big)
    fat_secs = 1
    while fat_secs * (S // 4) < body + fat_secs:
        fat_secs += 1
    assert fat_secs <= 109
    fat, next_sec = [FATSECT] * fat_secs, fat_secs

    def chain(count):
        nonlocal next_sec
        if count == 0:
            return END
        first = next_sec
        fat.extend([first + k + 1 for k in range(count - 1)] + [END])
        next_sec += count
        return first

    dir_start = chain(dir_secs)
    minifat_start = chain(nsec(len(minifat) * 4))
    mini_start = chain(nsec(len(mini)))
    for name, data in big:
        starts[name] = chain(nsec(len(data)))
    fat += [FREE] * (fat_secs * (S // 4) - len(fat))

    def entry(name, kind, child, right, start, size):
        units = name.encode("utf-16-le")
        return (units + bytes(64 - len(units)) +
                struct.pack("<HBBIII", len(units) + 2, kind, 1, FREE, right, child) +
                bytes(16) + struct.pack("<IQQIQ", 0, 0, 0, start, size))

    ids = {name: i + 1 for i, (name, _) in enumerate(streams)}
    directory = entry("Root Entry", 5, 1 if streams else FREE, FREE, mini_start if mini else END,
                      len(mini))
    for i, (name, data) in enumerate(streams):
        right = i + 2 if i + 1 < len(streams) else FREE
        directory += entry(name, 2, FREE, right, starts.get(name, END), len(data))
    unused = bytes(68) + struct.pack("<III", FREE, FREE, FREE) + bytes(48)
    directory += unused * (dir_secs * 4 - len(streams) - 1)

    header = (bytes.fromhex("D0CF11E0A1B11AE1") + bytes(16) +
              struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + bytes(6) +
              struct.pack("<IIIIIIIII", 0, fat_secs, dir_start, 0, CUTOFF,
                          minifat_start if minifat else END, (len(minifat) * 4 + S - 1) // S,
                          END, 0) +
              b"".join(struct.pack("<I", k if k < fat_secs else FREE) for k in range(109)))
    pad = lambda b: bytes(b) + bytes(-len(b) % S)
    out = header + pad(b"".join(struct.pack("<I", v) for v in fat)) + pad(directory)
    out += pad(b"".join(struct.pack("<I", v) for v in minifat)) + pad(mini)
    for _, data in big:
        out += pad(data)
    return out


# --- encryption ---

def aes(key, data, iv=None):
    mode = modes.CBC(iv) if iv is not None else modes.ECB()
    enc = Cipher(algorithms.AES(key), mode).encryptor()
    return enc.update(data) + enc.finalize()


def pad16(b):
    return b + bytes(-len(b) % 16)


def fit(b, n):
    return b[:n] if len(b) >= n else b + b"\x36" * (n - len(b))


def password_hash(h, salt, password, spin):
    value = h(salt + password.encode("utf-16-le")).digest()
    for i in range(spin):
        value = h(struct.pack("<I", i) + value).digest()
    return value


def agile(plain, password):
    h, hname, dsize, key_bits, spin = hashlib.sha512, "SHA512", 64, 256, 100000
    key = os.urandom(key_bits // 8)
    kd_salt, pw_salt = os.urandom(16), os.urandom(16)

    package = struct.pack("<Q", len(plain))
    padded = pad16(plain)
    for seg, pos in enumerate(range(0, len(padded), 4096)):
        iv = fit(h(kd_salt + struct.pack("<I", seg)).digest(), 16)
        package += aes(key, padded[pos:pos + 4096], iv)

    hmac_key = os.urandom(dsize)
    hmac_value = hmac.new(hmac_key, package, h).digest()
    enc_hmac_key = aes(key, pad16(hmac_key),
                       fit(h(kd_salt + bytes.fromhex("5fb2ad010cb9e1f6")).digest(), 16))
    enc_hmac_value = aes(key, pad16(hmac_value),
                         fit(h(kd_salt + bytes.fromhex("a0677f02b22c8433")).digest(), 16))

    hn = password_hash(h, pw_salt, password, spin)
    derive = lambda block: fit(h(hn + bytes.fromhex(block)).digest(), key_bits // 8)
    verifier = os.urandom(16)
    enc_input = aes(derive("fea7d2763b4b9e79"), pad16(verifier), pw_salt)
    enc_value = aes(derive("d7aa0f6d3061344e"), pad16(h(verifier).digest()), pw_salt)
    enc_key = aes(derive("146e0be7abacd0d6"), key, pw_salt)

    b64 = lambda b: base64.b64encode(b).decode()
    params = ('saltSize="16" blockSize="16" keyBits="%d" hashSize="%d" cipherAlgorithm="AES" '
              'cipherChaining="ChainingModeCBC" hashAlgorithm="%s"' % (key_bits, dsize, hname))
    xml = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
           '<encryption xmlns="http://schemas.microsoft.com/office/2006/encryption" '
           'xmlns:p="http://schemas.microsoft.com/office/2006/keyEncryptor/password" '
           'xmlns:c="http://schemas.microsoft.com/office/2006/keyEncryptor/certificate">'
           '<keyData %s saltValue="%s"/>'
           '<dataIntegrity encryptedHmacKey="%s" encryptedHmacValue="%s"/>'
           '<keyEncryptors><keyEncryptor uri="http://schemas.microsoft.com/office/2006/'
           'keyEncryptor/password"><p:encryptedKey spinCount="%d" %s saltValue="%s" '
           'encryptedVerifierHashInput="%s" encryptedVerifierHashValue="%s" '
           'encryptedKeyValue="%s"/></keyEncryptor></keyEncryptors></encryption>'
           % (params, b64(kd_salt), b64(enc_hmac_key), b64(enc_hmac_value), spin, params,
              b64(pw_salt), b64(enc_input), b64(enc_value), b64(enc_key)))
    info = struct.pack("<HHI", 4, 4, 0x40) + xml.encode()
    return compound_file([("EncryptionInfo", info), ("EncryptedPackage", package)])


def standard(plain, password):
    salt = os.urandom(16)
    hn = password_hash(hashlib.sha1, salt, password, 50000)
    hfinal = hashlib.sha1(hn + struct.pack("<I", 0)).digest()
    x1 = hashlib.sha1(bytes(a ^ 0x36 for a in hfinal) + b"\x36" * 44).digest()
    x2 = hashlib.sha1(bytes(a ^ 0x5C for a in hfinal) + b"\x5c" * 44).digest()
    key = (x1 + x2)[:16]
    verifier = os.urandom(16)
    csp = "Enhanced RSA and AES Cryptographic Provider for Tests\0".encode("utf-16-le")
    header = struct.pack("<IIIIIIII", 0x24, 0, 0x660E, 0x8004, 128, 0x18, 0, 0) + csp
    info = (struct.pack("<HHII", 4, 2, 0x24, len(header)) + header + struct.pack("<I", 16) + salt +
            aes(key, verifier) + struct.pack("<I", 20) +
            aes(key, hashlib.sha1(verifier).digest() + bytes(12)))
    package = struct.pack("<Q", len(plain)) + aes(key, pad16(plain))
    return compound_file([("EncryptionInfo", info), ("EncryptedPackage", package)])


def check_with_msoffcrypto(path, expected):
    out = subprocess.run(["msoffcrypto-tool", "-p", PASSWORD, path], check=True,
                         capture_output=True).stdout
    if out != expected:
        sys.exit("msoffcrypto-tool decrypts %s to other bytes" % path)


def main():
    work = tempfile.mkdtemp(prefix="tbx-fixtures-")
    csv_path = os.path.join(work, "sheet.csv")
    with open(csv_path, "w") as f:
        f.write("Item,Amount\nApples,3\nPears,4.5\nTotal,7.5\n")
    plain_path = os.path.join(HERE, "plain.xlsx")
    libreoffice_xlsx(csv_path, plain_path)
    lo_path = os.path.join(HERE, "standard_libreoffice.xlsx")
    libreoffice_xlsx(csv_path, lo_path, PASSWORD)
    with open(os.path.join(HERE, "standard_libreoffice.zip"), "wb") as f:
        f.write(subprocess.run(["msoffcrypto-tool", "-p", PASSWORD, lo_path], check=True,
                               capture_output=True).stdout)
    plain = open(plain_path, "rb").read()
    for name, make in (("agile_python.xlsx", agile), ("standard_python.xlsx", standard)):
        path = os.path.join(HERE, name)
        with open(path, "wb") as f:
            f.write(make(plain, PASSWORD))
        check_with_msoffcrypto(path, plain)


if __name__ == "__main__":
    main()
