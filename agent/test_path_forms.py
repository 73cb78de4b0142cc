"""The text checks of file paths on both branches, Windows selected by its
path module and flag: what a write path may say, and whether a real path lies
in the project. Windows reads drives, shares, the long-path prefix and
alternate data streams ("file:stream") where POSIX sees plain names."""

import ntpath
import posixpath
import unittest

from agent_files import WriteRefused, is_within, split_relative

# path, refused on POSIX, refused on Windows
WRITE_PATHS = [
    ("src/a.txt", False, False),
    ("src\\a.txt", False, False),
    ("./src//a.txt", False, False),
    ("../a.txt", True, True),
    ("src/../../a.txt", True, True),
    ("src\\..\\..\\a.txt", True, True),
    ("/etc/passwd", True, True),
    ("\\Windows\\win.ini", True, True),
    ("C:\\Windows\\win.ini", True, True),
    ("C:win.ini", True, True),
    ("\\\\server\\share\\x", True, True),
    ("\\\\?\\C:\\Windows\\win.ini", True, True),
    ("//?/C:/x", True, True),
    ("a.txt:hidden", False, True),
    ("src/a.txt::$DATA", False, True),
    ("src/.GIT/config", True, True),
    ("GIT~1/config", True, True),
    (".git./hooks/pre-commit", True, True),
]

# real path, root, inside on POSIX, inside on Windows
WITHIN = [
    ("/p/proj/a", "/p/proj", True, True),
    ("/p/proj", "/p/proj", True, True),
    ("/p/proj2/a", "/p/proj", False, False),
    ("/p/PROJ/a", "/p/proj", False, True),
    ("C:\\Proj\\a.txt", "c:\\proj", False, True),
    ("C:\\proj2\\a.txt", "C:\\proj", False, False),
    ("D:\\proj\\a.txt", "C:\\proj", False, False),
    ("\\\\server\\share\\proj\\a", "\\\\server\\share\\proj", False, True),
    ("\\\\server\\share\\proj2", "\\\\server\\share\\proj", False, False),
    # The long-path prefix names the same file but is not taken as inside:
    # a wrong "no" costs an error, a wrong "yes" a write outside.
    ("\\\\?\\C:\\proj\\a", "C:\\proj", False, False),
]


class PathFormsTest(unittest.TestCase):
    def test_write_paths_on_both_branches(self):
        for path, posix, windows in WRITE_PATHS:
            for branch, refused in (("posix", posix), ("windows", windows)):
                with self.subTest(path=path, branch=branch):
                    if refused:
                        with self.assertRaises(WriteRefused):
                            split_relative(path, windows=branch == "windows")
                    else:
                        split_relative(path, windows=branch == "windows")

    def test_containment_on_both_branches(self):
        for path, root, posix, windows in WITHIN:
            with self.subTest(path=path, root=root):
                self.assertEqual(is_within(path, root, posixpath), posix)
                self.assertEqual(is_within(path, root, ntpath), windows)


if __name__ == "__main__":
    unittest.main()
