#!/usr/bin/env python3
"""Makes the test kit's zip from its files, the same to the byte whenever and wherever it is made
from the same files: the entries in the order of their names, each with the same time and a mode
that follows from its name alone (755 for programs and scripts, 644 for the rest), no owner and
no extra fields. When a certificate is given (SETUP_SIGN_PKCS12, as for tools/sign), every
program in it is signed, with that same time as its signing time, so that the kit's Setup.exe is
the one the release zip carries.

    pack.py ZIP SOURCE_DIR NAME=FILE...

The time: SOURCE_DATE_EPOCH when it is given, else the last commit's (as the release packages
take it), else the date of the newest entry of packaging/changelog. The zip is written only when
its bytes change."""
import email.utils
import os
import subprocess
import sys
import tempfile
import time
import zipfile


def epoch(source):
    given = os.environ.get("SOURCE_DATE_EPOCH", "")
    if given.isdigit():
        return int(given)
    try:
        commit = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"],
                                capture_output=True, text=True, check=True).stdout.strip()
        if commit.isdigit():
            return int(commit)
    except (OSError, subprocess.CalledProcessError):
        pass
    with open(os.path.join(source, "packaging", "changelog"), encoding="utf-8") as changelog:
        for line in changelog:
            if line.startswith(" -- ") and "  " in line[4:]:
                return int(email.utils.parsedate_to_datetime(line.rsplit("  ", 1)[1]).timestamp())
    sys.exit("pack.py: no time for the kit (SOURCE_DATE_EPOCH, git or packaging/changelog)")


def signed(source, path, when, work):
    out = os.path.join(work, str(len(os.listdir(work))) + ".exe")
    subprocess.run([os.path.join(source, "tools", "sign"), path, out], check=True,
                   stdout=subprocess.DEVNULL, env=dict(os.environ, SOURCE_DATE_EPOCH=str(when)))
    return out


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: pack.py ZIP SOURCE_DIR NAME=FILE...")
    target, source = sys.argv[1], sys.argv[2]
    entries = dict(entry.split("=", 1) for entry in sys.argv[3:])
    when = epoch(source)
    stamp = time.gmtime(max(when, 315532800))[:6]  # a zip's times start in 1980
    sign = bool(os.environ.get("SETUP_SIGN_PKCS12"))
    with tempfile.TemporaryDirectory() as work:
        made = os.path.join(work, "kit.zip")
        os.mkdir(os.path.join(work, "signed"))
        with zipfile.ZipFile(made, "w") as kit:
            for name in sorted(entries):
                path = entries[name]
                if sign and name.endswith(".exe"):
                    path = signed(source, path, when, os.path.join(work, "signed"))
                entry = zipfile.ZipInfo(name, date_time=stamp)
                entry.create_system = 3
                program = name.endswith((".exe", ".dll", ".cmd"))
                entry.external_attr = (0o100755 if program else 0o100644) << 16
                entry.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as content:
                    kit.writestr(entry, content.read(), compresslevel=9)
        with open(made, "rb") as new:
            bytes_made = new.read()
        try:
            with open(target, "rb") as old:
                if old.read() == bytes_made:
                    return
        except FileNotFoundError:
            pass
        with open(target + ".new", "wb") as out:
            out.write(bytes_made)
        os.replace(target + ".new", target)
    print("pack.py: " + os.path.basename(target) + (", its programs signed" if sign else ""))


main()
