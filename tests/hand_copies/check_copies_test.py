#!/usr/bin/python3
"""The copies check catches each kind of drift: a wrong value planted in one
copy of a tree that is otherwise the real one must fail the check, naming the
copy and what is wrong in it.

Usage: check_copies_test.py --source SOURCE_DIR
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_copies.py")
SOURCE = None

# What the check reads, copied into each test's own tree.
FILES = [
    "kovent/include/kovent.h", "kovent/exports.txt",
    "dunmere/include/dunmere.h", "dunmere/exports.txt",
    "core/status.h", "examples/csharp/StatusFlag.cs",
]
PACKAGES = ["python/_servo_bus", "python/kovent", "python/dunmere"]

# (what is planted, file, text replaced, its replacement, what the failure says)
FAULTS = [
    ("a wrong flag value in the Python copy", "python/_servo_bus/status.py",
     "    Timeout = 0x0100\n", "    Timeout = 0x0101\n",
     "python/_servo_bus/status.py: StatusFlag Timeout is 0x0101, the headers say 0x0100"),
    ("a flag missing from the C# copy", "examples/csharp/StatusFlag.cs",
     "IdMismatch = 0x2000,", "",
     "examples/csharp/StatusFlag.cs: StatusFlag IdMismatch is missing"),
    ("a wrong flag value in the C# copy", "examples/csharp/StatusFlag.cs",
     "PortError = 0x0400,", "PortError = 0x0004,",
     "examples/csharp/StatusFlag.cs: StatusFlag PortError is 0x0004, the headers say 0x0400"),
    ("a flag only the C# copy has", "examples/csharp/StatusFlag.cs",
     "Timeout = 0x0100,", "Timeout = 0x0100, Busy = 0x0001,",
     "examples/csharp/StatusFlag.cs: StatusFlag Busy not in the headers"),
    ("a wrong flag value in the core", "core/status.h",
     "kHeaderError = 0x0800,", "kHeaderError = 0x0080,",
     "core/status.h: StatusFlag HeaderError is 0x0080, the headers say 0x0800"),
    ("headers that disagree", "dunmere/include/dunmere.h",
     "ChecksumError = 0x0200,", "ChecksumError = 0x0201,",
     "dunmere/include/dunmere.h: StatusFlag ChecksumError is 0x0201, the headers say 0x0200"),
    ("a Python prototype one argument short", "python/_servo_bus/library.py",
     '"Ping": (c_bool, (c_void_p, c_uint8, c_int32, _status)),',
     '"Ping": (c_bool, (c_void_p, c_uint8, _status)),',
     "python/_servo_bus/library.py: Ping has 3 argument types, RS_Ping takes 4 arguments"),
    ("a Python argument of the wrong type", "python/_servo_bus/library.py",
     '"WriteWordData": (c_bool, (c_void_p, c_uint8, c_uint8, c_uint16,',
     '"WriteWordData": (c_bool, (c_void_p, c_uint8, c_uint8, c_uint8,',
     "python/_servo_bus/library.py: WriteWordData argument 4 is c_ubyte, "
     "RS_WriteWordData takes uint16_t"),
    ("a Python result of the wrong type", "python/_servo_bus/library.py",
     '"CalcTimeout": (c_uint32,', '"CalcTimeout": (c_int32,',
     "python/_servo_bus/library.py: CalcTimeout returns c_int, B3M_CalcTimeout returns uint32_t"),
    ("a buffer the library writes declared as bytes", "python/_servo_bus/library.py",
     '"RxPacket": (c_bool, (c_void_p, c_void_p,', '"RxPacket": (c_bool, (c_void_p, c_char_p,',
     "python/_servo_bus/library.py: RxPacket argument 2 is c_char_p, RS_RxPacket takes uint8_t*"),
    ("an export the Python module does not declare", "python/kovent/__init__.py",
     '"Ping", "WriteSyncData"),', '"WriteSyncData"),',
     "python/kovent/__init__.py: declares [] beyond exports.txt and lacks ['Ping']"),
    ("an export the header does not declare", "dunmere/exports.txt",
     "B3M_CalcTimeout 8\n", "B3M_CalcTimeout 8\nB3M_Reset 4\n",
     "dunmere/include/dunmere.h: B3M_Reset of exports.txt is not declared"),
    ("an argument size that is not the header's", "kovent/exports.txt",
     "RS_Ping 16\n", "RS_Ping 12\n",
     "kovent/include/kovent.h: RS_Ping takes 4 arguments, exports.txt says 12 bytes"),
]


def run_check(tree):
    return subprocess.run([sys.executable, CHECK, "--source", tree],
                          capture_output=True, text=True, timeout=60)


class CopiesCheck(unittest.TestCase):
    def fresh_tree(self):
        """A tree of its own holding the real copies."""
        tree = tempfile.mkdtemp(prefix="copies-check-")
        self.addCleanup(shutil.rmtree, tree)
        for name in FILES:
            os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
            shutil.copy(os.path.join(SOURCE, name), os.path.join(tree, name))
        for name in PACKAGES:
            shutil.copytree(os.path.join(SOURCE, name), os.path.join(tree, name),
                            ignore=shutil.ignore_patterns("__pycache__"))
        return tree

    def plant(self, tree, name, old, new):
        path = os.path.join(tree, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertEqual(text.count(old), 1, f"{name} no longer holds {old!r} once")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new))

    def test_the_real_copies_pass(self):
        result = run_check(self.fresh_tree())
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(" passed, 0 failed", result.stdout)

    def test_each_planted_fault_fails_naming_it(self):
        for what, name, old, new, said in FAULTS:
            with self.subTest(what):
                tree = self.fresh_tree()
                self.plant(tree, name, old, new)
                result = run_check(tree)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn("FAIL: " + said + "\n", result.stdout)


def main():
    global SOURCE
    p = argparse.ArgumentParser()
    p.add_argument("--source", required=True)
    args, rest = p.parse_known_args()
    SOURCE = os.path.abspath(args.source)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
