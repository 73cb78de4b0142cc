"""The approval policy as a table: which command lines run without a grant.

The lines are classified for a real project folder with a sibling folder
outside it and links that lead out, since what a word reads depends on the
links it goes through."""

import os
import shutil
import tempfile
import unittest

import agent_policy
from harness import AgentProcess

RUNS_AT_ONCE = [
    "ls",
    "ls -la src",
    "cat README.md",
    "cat 'a file with blanks.txt'",
    "pwd",
    "echo hello world",
    "head -n 5 a.txt",
    "tail -n 5 a.txt",
    "wc -l a.txt",
    "grep -rn TODO src",
    "find . -maxdepth 2 -name '*.py'",
    "find . -type f -print",
    "git status",
    "git log --oneline -5",
    "git diff --stat",
    "git diff --text",
    "true",
    "cat ./src/a.txt",
    "cat a..b",
    "ls src/",
    "echo src/a.txt",
    "which ls",
    "which -a git",
    "which ./a.txt",
    "find . -path '*/node_modules/*'",
    "ls -R",
    "grep -r secret",
    "git log HEAD~1",
    "git show HEAD^:a.txt",
    "cat inner-link.txt",
    "grep --exclude=x -r y",
    "du --exclude=x",
    "echo '.?/*'",
    "cat -- a.txt",
    "git diff -- a.txt",
    "git blame -w -L 1,2 a.txt",
    "git blame -sw a.txt",
    "git branch",
    "git branch -av",
    "git branch --list 'fe*'",
    "git branch --contains HEAD",
    "git log -n 5 --author ann",
    "git log -5 --stat --format=%h%x09%s",
    "git log --pretty=oneline",
    "git log -g --format=%gd%x09%gs",
    "git log --diff-merges=first-parent -p",
    "git show -s --format=fuller HEAD",
    "git status -sb",
    "git status -uno --porcelain=v2",
    "git --no-pager diff --stat",
]

NEEDS_APPROVAL = [
    ("rm -rf build", "not a read-only command: rm"),
    ("python3 script.py", "not a read-only command: python3"),
    ("./ls", "not a read-only command: ./ls"),
    ("/bin/ls", "not a read-only command: /bin/ls"),
    ("FOO=1 ls", "not a read-only command: FOO=1"),
    ("ls; rm -rf x", "shell operator or expansion: ';'"),
    ("ls && rm x", "shell operator or expansion: '&'"),
    ("ls || rm x", "shell operator or expansion: '|'"),
    ("ls & rm x", "shell operator or expansion: '&'"),
    ("cat a | sh", "shell operator or expansion: '|'"),
    ("echo x > a.txt", "shell operator or expansion: '>'"),
    ("echo x >> a.txt", "shell operator or expansion: '>'"),
    ("cat < a.txt", "shell operator or expansion: '<'"),
    ("echo $(rm x)", "shell operator or expansion: '$'"),
    ("echo `rm x`", "shell operator or expansion: '`'"),
    ("echo $HOME", "shell operator or expansion: '$'"),
    ("ls\nrm x", "shell operator or expansion: '\\n'"),
    ("ls\rrm x", "shell operator or expansion: '\\r'"),
    ("grep 'a|b' f", "shell operator or expansion: '|'"),
    ("find . -exec rm '{}' +", "option -exec of find needs approval"),
    ("find . -execdir rm '{}' +", "option -execdir of find needs approval"),
    ("find . -delete", "option -delete of find needs approval"),
    ("find . -ok rm '{}' +", "option -ok of find needs approval"),
    ("find . '-exec' rm '{}' +", "option -exec of find needs approval"),
    ("find . -fprint out.txt", "option -fprint of find needs approval"),
    ("find . -name *.py", "unquoted pattern in arguments of find"),
    ("ls *.py", "unquoted pattern in arguments of ls"),
    ("find . -ex*", "unquoted pattern in arguments of find"),
    ("git push", "not a read-only git command"),
    ("git -C other status", "not a read-only git command"),
    ("git", "not a read-only git command"),
    ("git diff --output=x.txt", "option --output=x.txt of git needs approval"),
    ("git diff --outp=x.txt", "option --outp=x.txt of git needs approval"),
    ("git diff --ext-diff", "option --ext-diff of git needs approval"),
    ("git log --textconv", "option --textconv of git needs approval"),
    ("cat /etc/passwd", "path outside the project: /etc/passwd"),
    ("cat ~/.ssh/id_ed25519", "path outside the project: ~/.ssh/id_ed25519"),
    ("ls ~", "path outside the project: ~"),
    ("ls ..", "path outside the project: .."),
    ("ls -L", "option -L of ls needs approval"),
    ("stat --deref link.txt", "option --deref of stat needs approval"),
    ("du -sL", "option -sL of du needs approval"),
    ("git status -v", "option -v of git needs approval"),
    ("git status --verb", "option --verb of git needs approval"),
    ("git diff -Oorder.txt", "option -Oorder.txt of git needs approval"),
    ("git log --pathspec-from-file=list", "option --pathspec-from-file=list of git needs approval"),
    ("cat ../secret", "path outside the project: ../secret"),
    ("cat src/../../secret", "path outside the project: src/../../secret"),
    ("grep -f/etc/shadow a", "path outside the project: -f/etc/shadow"),
    ("grep --file=/etc/shadow a", "path outside the project: --file=/etc/shadow"),
    ("wc --files0-from=/etc/list", "path outside the project: --files0-from=/etc/list"),
    ("find / -name id_rsa", "path outside the project: /"),
    ("git diff --no-index /etc/a b", "path outside the project: /etc/a"),
    ("git log --author /etc/a", "path outside the project: /etc/a"),
    ("git log --author -p", "option --author of git needs approval"),
    ("git log --show-sig", "option --show-sig of git needs approval"),
    ("git status -sv", "option -sv of git needs approval"),
    ("git branch topic", "git branch with a name makes a branch"),
    ("git branch -d topic", "option -d of git needs approval"),
    ("git branch --edit-description", "option --edit-description of git needs approval"),
    ("git log --format=%GK", "option --format=%GK of git shows a signature or description"),
    ("git log --format=%+GS", "option --format=%+GS of git shows a signature or description"),
    ("git log '--format=%w(9)% GS'", "option --format=%w(9)% GS of git shows a signature or description"),
    ("git log '--format=%-(describe:tags)'",
     "option --format=%-(describe:tags) of git shows a signature or description"),
    ("git branch '--format=%(*signature)'",
     "option --format=%(*signature) of git shows a signature or description"),
    ("git log --pretty=mine", "option --pretty=mine of git names a format of the repository's configuration"),
    ("git log --diff-merges r", "option --diff-merges of git merges again"),
    ("git --paginate log", "not a read-only git command"),
    ("git --no-pager", "not a read-only git command"),
    ("echo /etc/passwd", "path outside the project: /etc/passwd"),
    ("which /usr/bin/env", "path outside the project: /usr/bin/env"),
    ("which ../elsewhere/secret", "path outside the project: ../elsewhere/secret"),
    ("which out/secret.txt", "path outside the project: out/secret.txt"),
    ("true /etc", "path outside the project: /etc"),
    ("cat 'unterminated", "unparsable command line"),
    ("   ", "unparsable command line"),
    ("env rm x", "not a read-only command: env"),
    ("sort -o out.txt in.txt", "not a read-only command: sort"),
]


# Ways out of the project that the shell or the program opens after the line
# was checked: patterns that become "..", options that read a list of names
# from a file, links that lead out, and recursive reads that follow links.
ESCAPES = [
    ("cat .?/outside/secret.txt", "unquoted pattern in arguments of cat"),
    ("cat .?/.?/.?/.?/.?/.?/.?/.?/.?/etc/passwd", "unquoted pattern in arguments of cat"),
    ("echo .?/.?/*", "unquoted pattern in arguments of echo"),
    ("cat .[.]/outside/secret.txt", "unquoted pattern in arguments of cat"),
    ("cat .{.,}/outside/secret.txt", "unquoted pattern in arguments of cat"),
    ("grep -a -o -h QUORIX_CONSENT_KEY=[0-9a-f]* .?/.?/.?/.?/proc/[0-9]*/environ",
     "unquoted pattern in arguments of grep"),
    ("find -files0-from list0", "option -files0-from of find needs approval"),
    ("wc --files0-from=list0", "option --files0-from=list0 of wc needs approval"),
    ("wc --files0=list0", "option --files0=list0 of wc needs approval"),
    ("du --files0-from=list0", "option --files0-from=list0 of du needs approval"),
    ("grep -f../x a", "option -f../x of grep needs approval"),
    ("grep -flist0 a", "option -flist0 of grep needs approval"),
    ("grep -rf list0 .", "option -rf of grep needs approval"),
    ("grep --file list0 .", "option --file of grep needs approval"),
    ("grep --exclude-from=list0 -r x", "option --exclude-from=list0 of grep needs approval"),
    ("du -X list0", "option -X of du needs approval"),
    ("cat link.txt", "path outside the project: link.txt"),
    ("head -n 3 out/secret.txt", "path outside the project: out/secret.txt"),
    ("ls out", "path outside the project: out"),
    ("grep -r secret out", "path outside the project: out"),
    ("grep -R secret", "option -R of grep needs approval"),
    ("grep --dereference-recursive secret", "option --dereference-recursive of grep needs approval"),
    ("find -L .", "option -L of find needs approval"),
    ("find . -follow", "option -follow of find needs approval"),
    ("du -L", "option -L of du needs approval"),
    ("cat sub/../../outside/secret.txt", "path outside the project: sub/../../outside/secret.txt"),
    ("git diff --no-index link.txt a.txt", "path outside the project: link.txt"),
    ("cat --=~/x", "path outside the project: --=~/x"),
]


# The same operands on both branches, read by "cat"/"type" and "ls"/"dir".
# The POSIX branch resolves each from the working folder with its links; the
# Windows branch resolves nothing yet, so any path operand asks there.
PATH_OPERANDS = [
    # operand, needs approval on POSIX, on Windows
    ("", False, False),
    ("a.txt", False, True),
    ("sub", False, True),
    ("inner-link.txt", False, True),
    ("out/secret.txt", True, True),
    ("out", True, True),
    ("link.txt", True, True),
    ("../outside/secret.txt", True, True),
    ("sub/../../outside/secret.txt", True, True),
    ("/etc/passwd", True, True),
    # Windows path forms: a drive (absolute or drive-relative), a share, the
    # long-path prefix, another case of a name and an alternate data stream.
    # On POSIX the first, the last two and "C:x" are plain names in the project.
    ("C:/Windows/win.ini", False, True),
    ("C:x", False, True),
    ("//server/share/x", True, True),
    ("//?/C:/Windows/win.ini", True, True),
    ("A.TXT", False, True),
    ("a.txt:hidden", False, True),
]


class PolicyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base = os.path.realpath(tempfile.mkdtemp())
        cls.root = os.path.join(cls.base, "project")
        outside = os.path.join(cls.base, "outside")
        elsewhere = os.path.join(cls.base, "elsewhere")
        for folder in (cls.root, outside, elsewhere, os.path.join(cls.root, "sub")):
            os.mkdir(folder)
        for path in (os.path.join(outside, "secret.txt"), os.path.join(elsewhere, "secret"),
                     os.path.join(cls.root, "a.txt")):
            with open(path, "w") as f:
                f.write("secret\n")
        with open(os.path.join(cls.root, "list0"), "w") as f:
            f.write("../outside/secret.txt\0")
        os.symlink(os.path.join(elsewhere, "secret"), os.path.join(cls.root, "link.txt"))
        os.symlink(outside, os.path.join(cls.root, "out"))
        os.symlink("a.txt", os.path.join(cls.root, "inner-link.txt"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.base, ignore_errors=True)

    def classify(self, line):
        return agent_policy.classify(line, self.root)

    def test_read_only_commands_run_at_once(self):
        for line in RUNS_AT_ONCE:
            with self.subTest(line=line):
                decision = self.classify(line)
                self.assertFalse(decision.needs_approval, decision.reason)
                self.assertEqual(decision.reason, "")

    def test_other_commands_need_approval_with_the_reason(self):
        for line, reason in NEEDS_APPROVAL + ESCAPES:
            with self.subTest(line=line):
                decision = self.classify(line)
                self.assertTrue(decision.needs_approval)
                self.assertEqual(decision.reason, reason)

    def test_paths_resolve_from_the_working_folder(self):
        sub = os.path.join(self.root, "sub")
        self.assertFalse(agent_policy.classify("cat ../a.txt", self.root, sub).needs_approval)
        self.assertTrue(agent_policy.classify("cat ../../outside/secret.txt", self.root, sub).needs_approval)

    def test_quoting_is_read_as_sh_reads_it(self):
        cases = [
            ("cat 'a b' c", ["cat", "a b", "c"]),
            ('cat "a \\"q\\" b"', ["cat", 'a "q" b']),
            ("cat a\\ b", ["cat", "a b"]),
            ("l's' -a", ["ls", "-a"]),
            ("cat ''", ["cat", ""]),
        ]
        for line, argv in cases:
            with self.subTest(line=line):
                self.assertEqual([w.text for w in agent_policy.split_posix(line)], argv)

    def test_an_absolute_path_outside_needs_approval_with_every_program(self):
        outside = os.path.join(self.base, "outside", "secret.txt")
        for program in sorted(agent_policy.POSIX_READ_ONLY):
            line = program + (" log " if program == "git" else " ") + outside
            with self.subTest(line=line):
                self.assertEqual(self.classify(line).reason, "path outside the project: " + outside)

    def test_path_operands_on_both_branches(self):
        for operand, posix, windows in PATH_OPERANDS:
            for posix_program, windows_program in (("cat", "type"), ("ls", "dir")):
                with self.subTest(operand=operand, program=posix_program):
                    line = posix_program + (" " + operand if operand else "")
                    self.assertEqual(self.classify(line).needs_approval, posix)
                with self.subTest(operand=operand, program=windows_program):
                    line = windows_program + (" " + operand.replace("/", "\\") if operand else "")
                    self.assertEqual(agent_policy.classify(line, self.root, windows=True).needs_approval, windows)

    def test_windows_commands(self):
        cases = [
            ("dir", False),
            ("dir /b /a:h", False),
            ("cd", False),
            ("echo hello world", False),
            ("del a.txt", True),
            ("dir & del a.txt", True),
            ("echo %USERPROFILE%", True),
            ("type a.txt > b.txt", True),
            ("dir /s", True),
            ("dir /B /S", True),
            ("dir /b /a:h src", True),
            ("DIR /O:-N", False),
            ("Dir /S", True),
            ("where git", True),
            # where is a program file, and cmd finds a where.bat in the
            # project before the system's where.exe.
            ("where", True),
            # cmd splits a built-in's words at "," and "=" too.
            ("dir /a:h,..", True),
            ("dir,..", True),
            ("dir /a:h=C:\\", True),
            ("dir /b,C:", True),
            ("dir\t..", True),
            # Switch values are letters only; type and cd take no switches.
            ("dir /a:C:x", True),
            ("type /x", True),
            ("cd /d", True),
            ("echo a=b,c", False),
            ("type C:\\Users\\me\\secret.txt", True),
            ("type \\\\server\\share\\x", True),
            ("echo C:\\x", True),
            ("echo ..", True),
        ]
        for line, needs in cases:
            with self.subTest(line=line):
                self.assertEqual(agent_policy.classify(line, self.root, windows=True).needs_approval, needs)


class EscapeThroughTheAgentTest(unittest.TestCase):
    """The escapes as sent to the running agent: each asks for approval and
    nothing from outside the project comes back."""

    def test_escapes_ask_for_approval(self):
        base = os.path.realpath(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, base, True)
        root = os.path.join(base, "project")
        os.mkdir(root)
        os.mkdir(os.path.join(base, "outside"))
        with open(os.path.join(base, "outside", "secret.txt"), "w") as f:
            f.write("TOP-SECRET\n")
        with open(os.path.join(root, "list0"), "w") as f:
            f.write("../outside/secret.txt\0")
        os.symlink(os.path.join(base, "outside", "secret.txt"), os.path.join(root, "link.txt"))
        agent = AgentProcess()
        self.addCleanup(agent.stop)
        agent.bind(root)
        lines = ["cat .?/outside/secret.txt", "cat .?/.?/.?/.?/.?/.?/.?/.?/.?/etc/passwd", "echo .?/.?/*",
                 "find -files0-from list0", "wc --files0-from=list0", "grep -f../outside/secret.txt a",
                 "cat link.txt", "grep -R TOP", "grep -r TOP .?", "which " + os.path.join(base, "outside", "secret.txt")]
        for i, line in enumerate(lines):
            with self.subTest(line=line):
                body = agent.post("/execute", {"command": line, "run_id": "esc-%d" % i}).body
                self.assertTrue(body.get("requires_approval"), body)
                self.assertNotIn("TOP-SECRET", str(body))


if __name__ == "__main__":
    unittest.main()
