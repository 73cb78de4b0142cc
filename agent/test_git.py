"""Auto-run git starts no other program.

The project is a repository set up as a hostile one would be: every setting
and attribute that makes git start a program names a recorder, a script that
notes its own start in a file. The recorder also stands on PATH under the
names git looks for (gpg, ssh, less, git-lfs, ...), and the user's own
configuration adds a filter of its own. Every read a person expects to run at
once must still run and show its result, while the recorder's file stays
empty and git's own trace shows no program started. The options that would
make git start a program need approval and, when asked for, start nothing."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import AgentProcess

RECORDER = """#!/bin/sh
echo "$(basename "$0") $*" >> '%s'
cat
"""

# Names git may look up on PATH for the settings below or by default.
PATH_RECORDERS = ("gpg", "gpg2", "gpgsm", "ssh", "ssh-keygen", "less", "more", "git-lfs", "git-zz")

# Settings of the project's own repository that name a program. A person may
# have opened a folder that came with such a ".git".
HOSTILE_CONFIG = [
    ("filter.rec.clean", "{rec} clean"), ("filter.rec.smudge", "{rec} smudge"),
    ("filter.rec.process", "{rec} process"), ("filter.rec.required", "true"),
    ("diff.rec.textconv", "{rec} textconv"), ("diff.rec.command", "{rec} diff-driver"),
    ("diff.external", "{rec} external"), ("merge.rec.driver", "{rec} merge %O %A %B"),
    ("gpg.program", "{rec}"), ("gpg.ssh.program", "{rec}"), ("gpg.x509.program", "{rec}"),
    ("log.showSignature", "true"), ("format.pretty", "%h %GS %(describe)"),
    ("core.fsmonitor", "{rec}"), ("core.pager", "{rec} pager"), ("pager.log", "{rec} pager"),
    ("core.hooksPath", "{hooks}"), ("core.sshCommand", "{rec}"), ("core.askPass", "{rec}"),
    ("credential.helper", "!{rec} credential"), ("status.submoduleSummary", "true"),
    ("diff.submodule", "diff"), ("log.diffMerges", "remerge"), ("column.ui", "always"),
    ("alias.zz", "!{rec} alias"),
    # Not a program, but a file outside that blame would quote from.
    ("blame.ignoreRevsFile", "{secret}"),
]

# Reads a person expects to run at once, with a piece of what each must show.
READS = [
    ("git status", "modified:   a.txt"),
    ("git status --porcelain", " M a.txt"),
    ("git status -sb", " M a.txt"),
    ("git diff", "+ONE"),
    ("git diff --stat", "2 files changed"),
    ("git diff HEAD --color-moved", "+ONE"),
    ("git diff --color-moved=zebra --color=always", "ONE"),
    ("git diff --cached", ""),
    ("git log -1", "signed"),
    ("git log --oneline", "signed"),
    ("git log -p", "+ours"),
    ("git log --stat", "a.txt"),
    ("git log -m -p -1 merged", "theirs"),
    ("git log -G ours -p", "+ours"),
    ("git log --format=%s%x09%an", "signed\tt"),
    ("git show", "signed"),
    ("git show v1", "tag v1"),
    ("git show merged", "Merge"),
    ("git show HEAD:a.txt", "one"),
    ("git blame a.txt", "Not Committed Yet"),
    ("git branch", "* main"),
    ("git branch -a -v", "main"),
    ("git --no-pager log -1 --format=%h", ""),
]

# Options that make git start a program: each needs approval.
STARTERS = [
    "git log --show-signature -1",
    "git show --show-signature",
    "git log --format=%GS -1",
    "git log --pretty=format:%G? -1",
    "git log --format=%+GS -1",
    "git log '--format=%(describe)'",
    "git log --format=reference-with-gpg",
    "git diff --ext-diff",
    "git log -p --textconv",
    "git blame --textconv a.txt",
    "git log -m -p --remerge-diff",
    "git show --diff-merges=remerge merged",
    "git diff --submodule=diff",
    "git -c core.pager=rec log",
    "git zz",
    "git diff --output=out.txt",
    "git --exec-path=. status",
    "git branch '--format=%(describe)'",
    "git branch --sort=describe",
]


def _write(path, text, mode=None):
    with open(path, "w") as f:
        f.write(text)
    if mode is not None:
        os.chmod(path, mode)


class GitStartsNoProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base = base = os.path.realpath(tempfile.mkdtemp())
        cls.addClassCleanup(shutil.rmtree, base, True)
        cls.log = os.path.join(base, "started.log")
        cls.secret = os.path.join(base, "secret.txt")
        _write(cls.secret, "TOP-SECRET\n")
        cls.trace = os.path.join(base, "git-trace.log")
        rec = os.path.join(base, "rec")
        _write(rec, RECORDER % cls.log, 0o755)
        bin_dir, hooks, home = (os.path.join(base, name) for name in ("bin", "hooks", "home"))
        for folder in (bin_dir, hooks, home):
            os.mkdir(folder)
        for name in PATH_RECORDERS:
            os.symlink(rec, os.path.join(bin_dir, name))
        for hook in ("post-index-change", "reference-transaction", "post-checkout", "fsmonitor-watchman"):
            os.symlink(rec, os.path.join(hooks, hook))
        cls.root = root = os.path.join(base, "project")
        os.mkdir(root)
        cls.setup_env = dict(os.environ, HOME=home, GIT_CONFIG_NOSYSTEM="1", GIT_AUTHOR_DATE="1700000000 +0000",
                             GIT_COMMITTER_DATE="1700000000 +0000")
        git = cls.git
        git("init", "-q", "-b", "main")
        git("config", "user.name", "t")
        git("config", "user.email", "t@t")
        _write(os.path.join(root, "a.txt"), "one\nbase\n")
        _write(os.path.join(root, "big.bin"), "blob\n")
        git("add", "-A")
        git("commit", "-qm", "first")
        # A merge whose two sides changed the same line, for the re-merge view.
        git("checkout", "-qb", "side")
        _write(os.path.join(root, "a.txt"), "one\nside theirs\n")
        git("commit", "-qam", "side")
        git("checkout", "-q", "main")
        _write(os.path.join(root, "a.txt"), "one\nours\n")
        git("commit", "-qam", "ours")
        git("merge", "-q", "side", check=False)
        _write(os.path.join(root, "a.txt"), "one\nmerged\n")
        git("commit", "-qam", "Merge side")
        git("tag", "merged")
        # A nested repository with a filter of its own: "git status" would
        # look into it with a second git.
        sub = os.path.join(root, "sub")
        os.mkdir(sub)
        subgit = lambda *args: cls.git(*args, cwd=sub)  # noqa: E731
        subgit("init", "-q")
        _write(os.path.join(sub, ".gitattributes"), "*.txt filter=rec\n")
        _write(os.path.join(sub, "s.txt"), "one\n")
        subgit("add", "-A")
        subgit("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "s")
        subgit("config", "filter.rec.clean", rec + " sub-clean")
        _write(os.path.join(sub, "s.txt"), "two\n")
        git("add", "sub")
        # The attributes that name the recorder are committed before the
        # settings that define it exist, so building the history runs nothing.
        _write(os.path.join(root, ".gitattributes"), "*.txt filter=rec diff=rec merge=rec\n*.bin filter=lfs\n")
        git("add", ".gitattributes")
        git("commit", "-qm", "attributes")
        # A signed commit and a signed tag on top: showing their signature runs gpg.
        tree, parent = git("rev-parse", "HEAD^{tree}").strip(), git("rev-parse", "HEAD").strip()
        signed = git("hash-object", "-t", "commit", "-w", "--stdin", stdin=(
            "tree %s\nparent %s\nauthor t <t@t> 1700000000 +0000\ncommitter t <t@t> 1700000000 +0000\n"
            "gpgsig -----BEGIN PGP SIGNATURE-----\n \n iQEzBAABCAAdFiEE\n -----END PGP SIGNATURE-----\n\n"
            "signed\n" % (tree, parent))).strip()
        git("update-ref", "refs/heads/main", signed)
        tag = git("hash-object", "-t", "tag", "-w", "--stdin", stdin=(
            "object %s\ntype commit\ntag v1\ntagger t <t@t> 1700000000 +0000\n\nrelease\n"
            "-----BEGIN PGP SIGNATURE-----\n\niQEz\n-----END PGP SIGNATURE-----\n" % signed)).strip()
        git("update-ref", "refs/tags/v1", tag)
        for key, value in HOSTILE_CONFIG:
            git("config", key, value.format(rec=rec, hooks=hooks, secret=cls.secret))
        # The user's own configuration: a large-file filter as its installer sets it.
        _write(os.path.join(home, ".gitconfig"),
               "[filter \"lfs\"]\n\tprocess = %s lfs\n\tclean = %s lfs\n\trequired = true\n" % (rec, rec))
        # Same size, other content, so git must read the files anew.
        _write(os.path.join(root, "a.txt"), "ONE\nmerged\n")
        _write(os.path.join(root, "big.bin"), "BLOB\n")
        cls.path = bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
        cls.agent = AgentProcess(env={"PATH": cls.path, "HOME": home, "GIT_TRACE": cls.trace})
        cls.addClassCleanup(cls.agent.stop)
        cls.agent.bind(root)

    @classmethod
    def git(cls, *args, cwd=None, stdin=None, check=True):
        done = subprocess.run(["git", *args], cwd=cwd or cls.root, env=cls.setup_env, input=stdin,
                              capture_output=True, text=True)
        if check and done.returncode != 0:
            raise AssertionError("git %s: %s" % (" ".join(args), done.stderr))
        return done.stdout

    def setUp(self):
        for path in (self.log, self.trace):
            if os.path.exists(path):
                os.remove(path)

    def started(self):
        """The recorder's entries and the programs git's trace says it started."""
        entries = []
        for path, mark in ((self.log, ""), (self.trace, "run_command")):
            if os.path.exists(path):
                with open(path) as f:
                    entries += [line.strip() for line in f if mark in line]
        return entries

    def test_the_hostile_repository_starts_programs_through_plain_git(self):
        # The fixture is only worth something if these settings do fire.
        env = dict(self.setup_env, PATH=self.path)
        for args in (["log", "-1"], ["status"], ["diff"]):
            with self.subTest(args=args):
                self.setUp()
                subprocess.run(["git", *args], cwd=self.root, env=env, capture_output=True)
                with open(self.log) as f:
                    self.assertTrue(f.read())

    def test_reads_run_at_once_and_start_nothing(self):
        for i, (command, shown) in enumerate(READS):
            with self.subTest(command=command):
                self.setUp()
                body = self.agent.post("/execute", {"command": command, "run_id": "read-%d" % i}).body
                self.assertNotIn("requires_approval", body, body.get("reason"))
                self.assertEqual((body["status"], body["returncode"]), ("completed", 0), body["stderr"])
                self.assertIn(shown, body["stdout"])
                self.assertNotIn("TOP-SECRET", str(body))
                self.assertEqual(self.started(), [])
                with open(self.trace) as f:
                    self.assertIn("built-in: git", f.read(), "git's trace is on")

    def test_options_that_start_programs_need_approval(self):
        for i, command in enumerate(STARTERS):
            with self.subTest(command=command):
                self.setUp()
                body = self.agent.post("/execute", {"command": command, "run_id": "start-%d" % i}).body
                self.assertTrue(body.get("requires_approval"), body)
                self.assertEqual(body["command"], command)
                self.assertEqual(self.started(), [])

    def test_settings_that_cannot_be_switched_off_make_git_ask(self):
        # A file the project can rewrite between the agent's reading of the
        # settings and the command, a work tree elsewhere (git would read
        # files outside), fetching on demand. An included file outside the
        # project is read like any other setting.
        outside_settings = os.path.join(self.base, "outside.cfg")
        _write(outside_settings, "[core]\n\tquotePath = false\n")
        in_project = "the git configuration includes a file in the project"
        cases = [
            ("local", "include.path", "../extra.cfg", in_project),
            ("local", "includeIf.onbranch:main.path", "../extra.cfg", in_project),
            ("local", "include.path", "../link.cfg", in_project),
            ("global", "include.path", "{folder}/extra.cfg", in_project),
            ("local", "include.path", outside_settings, None),
            ("local", "core.worktree", self.base, "the repository's work tree is set elsewhere"),
            ("local", "remote.origin.promisor", "true", "the repository fetches missing objects on demand"),
        ]
        home_settings = os.path.join(self.base, "home", ".gitconfig")
        with open(home_settings) as f:
            user_settings = f.read()
        self.addCleanup(_write, home_settings, user_settings)
        self.addCleanup(self.agent.bind, self.root)
        for i, (scope, key, value, reason) in enumerate(cases):
            with self.subTest(key=key, value=value):
                self.setUp()
                folder = os.path.join(self.base, "settings-%d" % i)
                os.mkdir(folder)
                self.git("init", "-q", cwd=folder)
                # A link in the project to a file outside it is still a
                # file the project can replace.
                os.symlink(outside_settings, os.path.join(folder, "link.cfg"))
                value = value.format(folder=folder)
                if scope == "global":
                    _write(home_settings, user_settings + "[include]\n\tpath = %s\n" % value)
                else:
                    self.git("config", key, value, cwd=folder)
                self.agent.bind(folder)
                for j, command in enumerate(("git status", "git log -1")):
                    body = self.agent.post("/execute", {"command": command, "run_id": "set-%d-%d" % (i, j)}).body
                    if reason is None:
                        self.assertNotIn("requires_approval", body)
                    else:
                        self.assertEqual((body.get("requires_approval"), body.get("reason")), (True, reason), body)
                _write(home_settings, user_settings)
                self.assertEqual(self.started(), [])


if __name__ == "__main__":
    unittest.main()
