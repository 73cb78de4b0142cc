"""The project map of a folder on this computer, in the real host. The service cannot read the
person's folder, so the map is built in the app from the local agent's file listing and its
`git log`: the leaves are the folder's files, the history is the repository's commits, and a leaf
clicked with a real pointer opens that file in the workspace's editor.

The map and the workspace are pages of their own; each starts against the address built into
the pages, where nothing answers, and the test points it at its own service (retrying where the
page stopped at an error, as workspace_harness does for the workspace).
"""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import Display, WebDriver, wait_for
from workspace_harness import BUILT_ORIGIN, REDIRECT, Service, open_workspace_on, skip_if_built_origin_answers

SEED = """
const [token, projectId] = arguments;
localStorage.setItem("quorix_token", token);
localStorage.setItem("quorix_project_id", projectId);
localStorage.setItem("quorix_onboarded", "true");
localStorage.setItem("quorix_locale", "en");
"""

# Two top folders (one two levels deep) and files at the root: every file grows a leaf.
FILES = {
    "README.md": "# Shop\n",
    "setup.cfg": "[metadata]\nname = shop\n",
    "src/shop.py": "def total(items):\n    return sum(items)\n",
    "src/cart/cart.py": "class Cart:\n    pass\n",
    "docs/guide.md": "How to shop.\n",
}

LEAVES = """
const svg = document.querySelector("svg.am-drawing");
if (!svg || svg.getAttribute("data-mode") !== arguments[0] || svg.getAttribute("data-animate") !== "0") return null;
return [...svg.querySelectorAll(".am-leaf")].map((leaf) => leaf.getAttribute("data-path"));
"""

# The centre of a leaf's hit circle, in the page's pixels; null when another leaf lies over it.
LEAF_CENTRE = """
const hit = [...document.querySelectorAll(".am-leaf .am-hit-open")].find((c) => c.closest(".am-leaf").getAttribute("data-path") === arguments[0]);
if (!hit) return null;
const box = hit.getBoundingClientRect();
const x = box.left + box.width / 2, y = box.top + box.height / 2;
if (document.elementFromPoint(x, y) !== hit) return null;
return { x, y, ratio: window.devicePixelRatio };
"""


def git(folder, *args):
    env = {"GIT_AUTHOR_NAME": "Ann", "GIT_AUTHOR_EMAIL": "ann@example.com", "GIT_COMMITTER_NAME": "Ann",
           "GIT_COMMITTER_EMAIL": "ann@example.com", "HOME": str(folder), "PATH": "/usr/bin:/bin"}
    return subprocess.run(["git", "-C", str(folder), *args], env=env, check=True, capture_output=True, text=True).stdout


class LocalProjectMap(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        skip_if_built_origin_answers()
        cls.folder = Path(tempfile.mkdtemp(prefix="quorix-map-"))
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        git(cls.folder, "init", "-q", "-b", "trunk")
        for number, (name, text) in enumerate(FILES.items()):
            path = cls.folder / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
            git(cls.folder, "add", name)
            git(cls.folder, "commit", "-q", "-m", f"Add {name} ({number})")
        cls.commits = [sha[:7] for sha in git(cls.folder, "log", "--format=%H").split()]
        cls.service = Service()
        cls.addClassCleanup(cls.service.close)
        cls.token = cls.service.sign_in("desktop-map@example.com")
        cls.project = cls.service.call("POST", "/projects", {"name": "Shop", "folder_path": str(cls.folder), "local": True},
                                       token=cls.token)["project_id"]
        cls.display = Display()
        cls.addClassCleanup(cls.display.close)
        cls.driver = WebDriver(cls.display)
        cls.addClassCleanup(cls.driver.close)

    def state_of(self, css):
        return self.driver.execute("return document.querySelector(arguments[0])?.getAttribute('data-state') ?? null", css)

    def open_map(self):
        """The map page, pointed at the test's service. The project list the workspace read last
        may draw the map at once (the folder is read through the agent, not the service);
        without it the first start fails at the built-in address and is retried."""
        self.driver.navigate("quorix://localhost/map/")
        self.assertTrue(wait_for(lambda: self.state_of(".map-page") in ("error", "ready"), 30), self.state_of(".map-page"))
        self.driver.execute(REDIRECT, BUILT_ORIGIN, self.service.url)
        if self.state_of(".map-page") == "error":
            self.driver.click(self.driver.find(".map-state-actions .map-btn"))

    def leaves(self, mode):
        return wait_for(lambda: self.driver.execute(LEAVES, mode), 30)

    def click_leaf(self, paths):
        """Clicks the first leaf of `paths` that nothing covers; answers its path."""
        path, centre = next(((p, c) for p in paths if (c := self.driver.execute(LEAF_CENTRE, p))), (None, None))
        self.assertTrue(centre, "a file's leaf is free to click")
        windows = self.display.windows()
        self.assertEqual(len(windows), 1, "the host's window is on screen")
        geometry = dict(line.split("=", 1) for line in self.display.x("xdotool", "getwindowgeometry", "--shell", windows[0][0]).split())
        x = int(geometry["X"]) + round(centre["x"] * centre["ratio"])
        y = int(geometry["Y"]) + round(centre["y"] * centre["ratio"])
        # Without --sync, which waits for a motion that never comes when the pointer is there already.
        self.display.x("xdotool", "mousemove", str(x), str(y))
        self.assertTrue(wait_for(lambda: self.display.x("xdotool", "getmouselocation").startswith(f"x:{x} y:{y} "), 10))
        # The tooltip under the pointer says that a click opens the file.
        self.assertTrue(wait_for(lambda: self.driver.execute("return document.querySelector('.map-tip-hint')?.textContent ?? ''"), 10))
        self.display.x("xdotool", "click", "1")
        return path

    def test_the_map_of_a_local_folder_grows_its_files_and_commits_and_a_leaf_opens_in_the_editor(self):
        open_workspace_on(self.driver, self.service, SEED, self.token, self.project)
        self.open_map()
        self.assertEqual(set(self.leaves("arch") or []), set(FILES), "one leaf per file of the folder, and nothing else")
        counts = self.driver.execute("return (document.querySelector('.map-panel-counts')?.textContent ?? '').replace(/\\s+/g, ' ')")
        self.assertIn("5 files", counts)
        legend = self.driver.execute("return (document.querySelector('.map-legend-stats')?.textContent ?? '').replace(/\\s+/g, ' ')")
        self.assertIn(f"{len(FILES)} commits", legend)

        self.driver.click(self.driver.find(".map-modes .map-btn:nth-child(2)"))
        self.assertEqual(self.leaves("history"), self.commits, "the commits of the folder's own history, newest first")
        branch = self.driver.execute("return document.querySelector('.map-panel-branch')?.textContent ?? ''")
        self.assertIn("trunk", branch)

        self.driver.click(self.driver.find(".map-modes .map-btn:nth-child(1)"))
        self.assertTrue(self.leaves("arch"))
        clicked = self.click_leaf(["src/cart/cart.py", "src/shop.py", "docs/guide.md", "README.md", "setup.cfg"])

        # The workspace starts against the built-in address again, then against the test's service.
        phase = "return document.querySelector('.splash')?.getAttribute('data-phase') ?? null"
        self.assertTrue(wait_for(lambda: self.driver.execute(phase) == "error", 30), self.driver.url())
        self.driver.execute(REDIRECT, BUILT_ORIGIN, self.service.url)
        self.driver.click(self.driver.find(".splash-btn-main"))
        opened = "return [document.querySelector('.fe-path')?.textContent, document.querySelector('.cm-content')?.innerText?.trim()]"
        self.assertTrue(wait_for(lambda: self.driver.execute(opened) == [clicked, FILES[clicked].strip()], 30),
                        self.driver.execute(opened))
        self.assertEqual(self.driver.execute("return document.querySelector('.fe-place')?.textContent"),
                         "On this computer:" + str(self.folder))


if __name__ == "__main__":
    unittest.main()
