#!/usr/bin/env python3
"""The Windows .zip as a sysop gets it: exactly the promised files in one
folder named like the .zip, programs for the right machine that import no
DLL but Windows' own, text files with CR LF, the same samples, README and
manual pages as the Debian package, and the licence of Murivex and of what
its programs hold.

usage: windows_zip_test.py ZIP win64|win32 OBJDUMP VERSION SOURCE_DIR STARTER_DEF
"""
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

ZIP, ARCH, OBJDUMP, VERSION, SOURCE, STARTER_DEF = sys.argv[1:7]
FOLDER = f"murivex-{VERSION}-{ARCH}/"
PROGRAMS = ["wallmodule.exe", "coloredit.exe", "murivex.exe"]
TEXTS = ["README.txt", "LICENSE.txt", "WALL.CFG", "wallmodule.txt", "coloredit.txt", "murivex.txt"]
# IMAGE_FILE_MACHINE_AMD64 and IMAGE_FILE_MACHINE_I386.
MACHINE = {"win64": 0x8664, "win32": 0x014C}[ARCH]
# What every Windows has; a program needing anything else (libstdc++-6.dll,
# libgcc_s_*.dll, libwinpthread-1.dll) would not start on a sysop's machine.
WINDOWS_OWN = {"kernel32.dll", "msvcrt.dll", "ws2_32.dll", "advapi32.dll", "user32.dll"}


def dos(text: bytes) -> bytes:
    return text.replace(b"\n", b"\r\n")


class WindowsZipTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.zip = zipfile.ZipFile(ZIP)

    def member(self, name: str) -> bytes:
        return self.zip.read(FOLDER + name)

    def test_holds_exactly_the_promised_files_named_with_the_version(self):
        self.assertTrue(ZIP.endswith(f"/murivex-{VERSION}-{ARCH}.zip"), ZIP)
        files = sorted(n for n in self.zip.namelist() if not n.endswith("/"))
        self.assertEqual(files, sorted(FOLDER + n for n in PROGRAMS + TEXTS + ["WALL.DEF"]))
        self.assertIsNone(self.zip.testzip())

    def test_programs_are_for_the_machine_and_need_no_dll_of_ours(self):
        with tempfile.TemporaryDirectory() as scratch:
            for program in PROGRAMS:
                image = self.member(program)
                self.assertEqual(image[:2], b"MZ", program)
                pe = struct.unpack_from("<I", image, 0x3C)[0]
                self.assertEqual(image[pe:pe + 4], b"PE\0\0", program)
                self.assertEqual(struct.unpack_from("<H", image, pe + 4)[0], MACHINE, program)
                path = f"{scratch}/{program}"
                with open(path, "wb") as f:
                    f.write(image)
                dump = subprocess.run([OBJDUMP, "-p", path], capture_output=True, text=True,
                                      check=True).stdout
                dlls = {d.lower() for d in re.findall(r"DLL Name: (\S+)", dump)}
                self.assertIn("kernel32.dll", dlls, program)
                self.assertLessEqual(dlls, WINDOWS_OWN, program)
                # Stripped: no symbol table left for the sysop to copy around.
                self.assertNotIn(b".debug_info", image, program)

    def test_text_files_have_cr_lf_and_nothing_else(self):
        for name in TEXTS:
            text = self.member(name)
            lines = text.count(b"\n")
            self.assertGreater(lines, 10, name)
            self.assertEqual(text.count(b"\r\n"), lines, name)
            self.assertEqual(text.count(b"\r"), lines, name)
            self.assertTrue(text.endswith(b"\r\n"), name)

    def test_samples_and_readme_are_the_trees_own(self):
        with open(f"{SOURCE}/README.md", "rb") as f:
            self.assertEqual(self.member("README.txt"), dos(f.read()))
        with open(f"{SOURCE}/tools/WALL.CFG", "rb") as f:
            self.assertEqual(self.member("WALL.CFG"), dos(f.read()))
        # The demo templates, as murivex init writes them: binary, as they are.
        with open(STARTER_DEF, "rb") as f:
            self.assertEqual(self.member("WALL.DEF"), f.read())

    def test_licence_is_murivexs_then_each_notice_of_what_the_programs_hold(self):
        text = self.member("LICENSE.txt")
        with open(f"{SOURCE}/LICENSE", "rb") as f:
            self.assertTrue(text.startswith(dos(f.read())), "Murivex's own licence first")
        # What the statically linked programs hold (the linker's map names
        # them), each with its authors' words.
        notices = {
            "libtelnet":
                b"dedicate any and all copyright\r\ninterest in this code to the public domain",
            "SQLite": b"May you do good and not evil.",
            "mingw-w64's run time":
                b"Copyright (c) 2009, 2010, 2011, 2012, 2013 by the mingw-w64 project",
            "its gdtoa (printf, strtod)":
                b"Copyright (C) 1997, 1998, 1999, 2000, 2001 by Lucent Technologies",
            "winpthreads": b"Copyright (c) 2011 mingw-w64 project",
            "winpthreads' Lockless part": b"(C) 2010 Lockless Inc.",
            "libgcc and libstdc++":
                b"GCC RUNTIME LIBRARY EXCEPTION\r\n\r\nVersion 3.1, 31 March 2009",
        }
        for what, words in notices.items():
            self.assertIn(words, text, what)

    def test_manual_pages_read_as_text(self):
        for page in ["wallmodule", "coloredit", "murivex"]:
            text = self.member(page + ".txt").decode("ascii")
            first = text.split("\r\n", 1)[0]
            self.assertRegex(first, rf"^{page.upper()}\(1\) +Murivex +{page.upper()}\(1\)$")
            self.assertIn(f"Murivex {VERSION}", text.rstrip().rsplit("\r\n", 1)[-1])
            self.assertIn("\r\nNAME\r\n", text)
            # Neither roff requests nor overstrikes left.
            self.assertNotRegex(text, r"(^|\n)\.[A-Z]{2}|\x08|\x1b")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
