#!/usr/bin/env python3
"""The three Windows programs run under Wine as a sysop runs them, with
Windows paths (a drive letter, backslashes) in --module, in the drop file's
path and in WALL.CFG, and checked against the Linux build's programs: the
same templates from coloredit, the same board from init, the same wall file,
listing and exports, so that a board's directory moves between the two as it
is. Standard input and output are pipes (no console).

usage: windows_programs_test.py WINDOWS_BUILD LINUX_BUILD SOURCE_DIR
WINEPREFIX names Wine's prefix; its drive C: is WINEPREFIX/drive_c.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

WIN, LINUX, SOURCE = (Path(p).resolve() for p in sys.argv[1:4])
DRIVE_C = Path(os.environ["WINEPREFIX"]) / "drive_c"
ENV = dict(os.environ, TZ="UTC", WINEDEBUG="-all")
KEYS = (SOURCE / "tools/demo-templates.keys").read_bytes()
# The demo wall's second line, as the sysop deletes it by number and text.
DELETED = "Cold out here... keep the coffee warm, sysop."


def run(argv, cwd=None, stdin=b"", timeout=120):
    return subprocess.run(argv, cwd=cwd, input=stdin, capture_output=True, env=ENV,
                          timeout=timeout)


def wine(program, *args, **kw):
    return run(["wine", str(WIN / program), *args], **kw)


def linux(program, *args, **kw):
    return run([str(LINUX / program), *args], **kw)


def text(result):
    """A Windows program's standard output, its CR LF read as LF."""
    return result.stdout.decode().replace("\r\n", "\n")


class WindowsProgramsTest(unittest.TestCase):
    def setUp(self):
        # A board on drive C:, the same one on the Linux side.
        self.board = Path(tempfile.mkdtemp(prefix="murivex-", dir=DRIVE_C))
        self.addCleanup(shutil.rmtree, self.board, True)
        self.c = "C:\\" + self.board.name
        self.linuxBoard = Path(tempfile.mkdtemp(prefix="murivex-linux-"))
        self.addCleanup(shutil.rmtree, self.linuxBoard, True)
        # The programs as the .zip puts them: side by side in one folder.
        (self.board / "bin").mkdir()
        for program in ["sysop/murivex.exe", "module/wallmodule.exe"]:
            shutil.copy(WIN / program, self.board / "bin")

    def tool(self, *args):
        return run(["wine", self.c + "\\bin\\murivex.exe", self.module(), *args])

    def module(self):
        return "--module=" + self.c + "\\doors\\WALL"

    def linuxModule(self):
        return "--module=" + str(self.linuxBoard / "doors/WALL")

    def initBoth(self):
        made = self.tool("init")
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertEqual(linux("sysop/murivex", self.linuxModule(), "init").returncode, 0)
        return made

    def demoWallOnBoth(self):
        """The demo board's wall, written on Linux and copied to drive C:."""
        self.initBoth()
        (self.linuxBoard / "doors/WALL.DAT").unlink()
        self.assertEqual(linux("tools/demo_board", str(self.linuxBoard / "doors/WALL")).returncode, 0)
        shutil.copyfile(self.linuxBoard / "doors/WALL.DAT", self.board / "doors/WALL.DAT")

    def test_coloredit_types_the_demo_templates_into_the_same_bytes(self):
        made = {}
        for name, runner, program, where in [
                ("windows", wine, "editor/coloredit.exe", self.board),
                ("linux", linux, "editor/coloredit", self.linuxBoard)]:
            result = runner(program, cwd=where, stdin=KEYS)
            self.assertEqual(result.returncode, 0, (name, result.stderr))
            made[name] = (where / "COLOR.DEF").read_bytes()
        self.assertGreater(len(made["linux"]), 0)
        self.assertEqual(made["windows"], made["linux"])

    def test_init_makes_the_board_on_a_windows_path_and_keeps_it_the_second_time(self):
        made = self.initBoth()
        said = text(made)
        self.assertIn("Created " + self.c + "\\doors\\WALL.DEF", said)
        for name in ["WALL.DEF", "WALL.CFG", "WALL.DAT"]:
            self.assertEqual((self.board / "doors" / name).read_bytes(),
                             (self.linuxBoard / "doors" / name).read_bytes(), name)
        # The door: a copy of the wallmodule.exe beside the tool, named like the module.
        self.assertIn("Created " + self.c + "\\doors\\WALL.exe: the door", said)
        self.assertEqual((self.board / "doors/WALL.exe").read_bytes(),
                         (WIN / "module/wallmodule.exe").read_bytes())
        again = self.tool("init")
        self.assertEqual(again.returncode, 0)
        self.assertNotIn("Created", text(again))

    def test_a_wall_moves_between_the_systems_and_changes_alike(self):
        self.demoWallOnBoth()
        # Exports at Windows paths: absolute with a drive letter, and beside the
        # settings file.
        (self.board / "text").mkdir()
        with open(self.board / "doors/WALL.CFG", "ab") as cfg:
            cfg.write(f"export = {self.c}\\text\\wall.ans\r\nexport = wall.json\r\n".encode())
        with open(self.linuxBoard / "doors/WALL.CFG", "ab") as cfg:
            cfg.write(f"export = {self.linuxBoard}/wall.ans\nexport = wall.json\n".encode())

        listings = [text(self.tool("list", "--json")),
                    linux("sysop/murivex", self.linuxModule(), "list", "--json").stdout.decode()]
        self.assertIn(DELETED, listings[1])
        self.assertEqual(listings[0], listings[1])

        for result in [self.tool("delete", "2", "--text=" + DELETED),
                       linux("sysop/murivex", self.linuxModule(), "delete", "2",
                             "--text=" + DELETED)]:
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("Deleted line 2: ", text(result))
        self.assertEqual((self.board / "doors/WALL.DAT").read_bytes(),
                         (self.linuxBoard / "doors/WALL.DAT").read_bytes())
        self.assertEqual((self.board / "text/wall.ans").read_bytes(),
                         (self.linuxBoard / "wall.ans").read_bytes())
        exported = (self.board / "doors/wall.json").read_bytes()
        self.assertEqual(exported, (self.linuxBoard / "doors/wall.json").read_bytes())
        self.assertNotIn(DELETED.encode(), exported)

        # The Windows tool's export restored on an empty wall gives the wall back.
        # (clear rewrites the exports too: the backup is a copy.)
        shutil.copyfile(self.board / "doors/WALL.DAT", self.linuxBoard / "moved.DAT")
        shutil.copyfile(self.board / "doors/wall.json", self.board / "backup.json")
        self.assertEqual(self.tool("clear").returncode, 0)
        self.assertEqual((self.board / "doors/WALL.DAT").read_bytes(), b"")
        restored = self.tool("restore", self.c + "\\backup.json")
        self.assertEqual(restored.returncode, 0, restored.stderr)
        self.assertEqual((self.board / "doors/WALL.DAT").read_bytes(),
                         (self.linuxBoard / "moved.DAT").read_bytes())

    def test_the_door_started_as_wall_exe_takes_the_wall_files(self):
        self.demoWallOnBoth()
        # DOOR32.SYS of a local caller (comm type 0), CR LF as boards write it.
        drop = b"\r\n".join([b"0", b"0", b"38400", b"Test BBS", b"1", b"Jane Doe", b"Jane", b"90",
                              b"54", b"1", b"3"]) + b"\r\n"
        doors = self.board / "doors"
        (doors / "DOOR32.SYS").write_bytes(drop)
        (self.linuxBoard / "doors/DOOR32.SYS").write_bytes(drop)
        # Standard input stays open and silent, so that each door ends at its
        # idle limit.
        held = ["sh", "-c", 'sleep 8 | exec "$@"', "door"]
        door = run(held + ["wine", self.c + "\\doors\\WALL.exe",
                           "--dropfile=" + self.c + "\\doors\\DOOR32.SYS", "--io=stdio", "--idle=3",
                           "--", "40000"], cwd=doors, timeout=60)
        self.assertEqual(door.returncode, 0, door.stderr)
        screen = door.stdout.decode("cp437")
        self.assertIn("Old Timer at", screen)
        self.assertIn("No key for 3 seconds", screen)
        self.assertEqual(sorted(p.name for p in doors.glob("WALL.exe.*")), [])
        # The bytes on the line are the Linux door's: no LF turned into CR LF.
        linuxDoor = self.linuxBoard / "doors/WALL"
        linuxDoor.unlink(missing_ok=True)
        shutil.copy(LINUX / "module/wallmodule", linuxDoor)
        onLinux = run(held + [str(linuxDoor), "--dropfile=DOOR32.SYS",
                              "--io=stdio", "--idle=3", "--", "40000"],
                      cwd=self.linuxBoard / "doors", timeout=60)
        self.assertEqual(onLinux.returncode, 0, onLinux.stderr)
        self.assertEqual(door.stdout, onLinux.stdout)

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
