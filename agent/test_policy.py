"""The approval policy as a table: which command lines run without a grant."""

import unittest

import agent_policy

RUNS_AT_ONCE = [
    "ls",
    "ls -la src",
    "ls *.py",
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
    "echo /etc/passwd",
    "find . -path '*/node_modules/*'",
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
    ("cat ../secret", "path outside the project: ../secret"),
    ("cat src/../../secret", "path outside the project: src/../../secret"),
    ("grep -f/etc/shadow a", "path outside the project: -f/etc/shadow"),
    ("grep --file=/etc/shadow a", "path outside the project: --file=/etc/shadow"),
    ("wc --files0-from=/etc/list", "path outside the project: --files0-from=/etc/list"),
    ("find / -name id_rsa", "path outside the project: /"),
    ("git diff --no-index /etc/a b", "path outside the project: /etc/a"),
    ("cat 'unterminated", "unparsable command line"),
    ("   ", "unparsable command line"),
    ("env rm x", "not a read-only command: env"),
    ("sort -o out.txt in.txt", "not a read-only command: sort"),
]


class PolicyTest(unittest.TestCase):
    def test_read_only_commands_run_at_once(self):
        for line in RUNS_AT_ONCE:
            with self.subTest(line=line):
                decision = agent_policy.classify(line)
                self.assertFalse(decision.needs_approval, decision.reason)
                self.assertEqual(decision.reason, "")

    def test_other_commands_need_approval_with_the_reason(self):
        for line, reason in NEEDS_APPROVAL:
            with self.subTest(line=line):
                decision = agent_policy.classify(line)
                self.assertTrue(decision.needs_approval)
                self.assertEqual(decision.reason, reason)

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

    def test_windows_commands(self):
        cases = [
            ("dir", False),
            ("type a.txt", False),
            ("del a.txt", True),
            ("dir & del a.txt", True),
            ("echo %USERPROFILE%", True),
            ("type a.txt > b.txt", True),
            ("dir /b /a:h src", False),
            ("type C:\\Users\\me\\secret.txt", True),
            ("type ..\\secret.txt", True),
            ("type \\\\server\\share\\x", True),
            ("echo C:\\x", False),
        ]
        for line, needs in cases:
            with self.subTest(line=line):
                self.assertEqual(agent_policy.classify(line, windows=True).needs_approval, needs)


if __name__ == "__main__":
    unittest.main()
