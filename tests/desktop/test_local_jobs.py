"""The desktop path of a local task in the real host: sign in, make a project on a folder picked
through the local agent, ask for work with execution "local"; the reference service hands out its
jobs, the page runs them on the reference agent (a command that is not read-only only after the
person allows it in the host's own dialog), and the task ends "done" with its files in the folder.
A long command is cancelled from the chat's status bar and its process ends; an agent killed
while it runs a job is started again by the next tick, which runs the job again.

The test's own service runs on a free port; workspace_harness points the page at it.
"""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import Display, WebDriver, wait_for
from workspace_harness import Service, open_workspace_on, skip_if_built_origin_answers

ALLOW_TITLE = "^QUORIX — allow this command\\?$"
ENTER = "\ue007"


class LocalJobs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        skip_if_built_origin_answers()
        cls.home = Path(tempfile.mkdtemp(prefix="quorix-local-jobs-"))
        cls.folder = cls.home / "project"
        cls.folder.mkdir()
        cls.service = Service()
        cls.token = cls.service.sign_in("local-jobs@example.com")
        cls.display = Display()
        cls.driver = WebDriver(cls.display, env={
            "HOME": str(cls.home), "XDG_DATA_HOME": str(cls.home / "data"),
            # The agent's folder picker answers this folder instead of opening a system dialog.
            "QUORIX_AGENT_PICK_FOLDER": str(cls.folder)})
        cls.open_workspace()
        cls.create_project()

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()
        cls.display.close()
        cls.service.close()
        subprocess.run(["pkill", "-f", "sleep 300"], check=False)
        shutil.rmtree(cls.home, ignore_errors=True)

    # ---- driving the page ------------------------------------------------------------------

    @classmethod
    def shown(cls, css, timeout=30):
        return wait_for(lambda: cls.driver.execute("return !!document.querySelector(arguments[0])", css), timeout)

    @classmethod
    def type_into(cls, css, text):
        """Real key presses into the element, as a person types."""
        element = cls.driver.find(css)
        cls.driver._call("POST", f"/session/{cls.driver.session}/element/{element}/value", {"text": text})

    @classmethod
    def click(cls, css):
        cls.driver.click(cls.driver.find(css))

    @classmethod
    def open_workspace(cls):
        open_workspace_on(
            cls.driver, cls.service,
            "localStorage.clear(); localStorage.setItem('quorix_token', arguments[0]);"
            "localStorage.setItem('quorix_onboarded', 'true'); localStorage.setItem('quorix_locale', 'en');"
            # Files are written without a question in the chat; commands still need the host's dialog.
            "localStorage.setItem('quorix_auto_exec', '1');", cls.token)

    @classmethod
    def create_project(cls):
        cls.type_into(".chat-input", "/new" + ENTER)
        if not cls.shown(".ws-new-project .ws-folder-row .btn"):
            raise RuntimeError("the new-project dialog did not open")
        cls.type_into(".ws-new-project .ws-input", "Local jobs")
        cls.click(".ws-new-project .ws-folder-row .btn")
        if not cls.shown(".ws-folder-chosen"):
            raise RuntimeError("the picked folder was not shown")
        cls.click(".ws-new-project button[type=submit]")
        projects = wait_for(lambda: [p for p in cls.service.call("GET", "/projects", token=cls.token)
                                     if p.get("project_dir") == str(cls.folder)], 30)
        if not projects:
            raise RuntimeError("no project on the picked folder")
        cls.project = projects[0]

    def latest_task(self):
        tasks = self.service.call("GET", "/tasks", token=self.token)
        return tasks[0] if tasks else None

    def ask(self, text):
        """Types a request once the chat follows no task, so it becomes a new task, not a follow-up."""
        self.assertTrue(wait_for(lambda: self.driver.execute("return !document.querySelector('.chat-status-bar')"), 60),
                        "the chat let go of the last task\n" + self.what_happened())
        self.type_into(".chat-input", text + ENTER)

    def task_with(self, marker):
        def found():
            task = self.latest_task()
            return task if task and marker in (task.get("prompt") or task.get("title") or "") else None
        return wait_for(found, 30)

    def what_happened(self):
        """The chat's text and the task's jobs, for a failure message."""
        chat = self.driver.execute("const el = document.querySelector('.chat-messages'); return el ? el.innerText : ''")
        task = self.latest_task()
        jobs = self.service.call("GET", f"/local/jobs?task_id={task['id']}&status=all", token=self.token) if task else []
        return f"chat:\n{chat[-3000:]}\njobs: {jobs}"

    def allow_in_host_dialog(self):
        ids = wait_for(lambda: self.display.x("xdotool", "search", "--onlyvisible", "--name", ALLOW_TITLE).split(), 60)
        self.assertTrue(ids, "the host asked the person\n" + self.what_happened())
        self.display.x("xdotool", "windowfocus", "--sync", ids[0])

        # Allow counts only once the dialog has been on screen with the focus for a second, so
        # Alt+A is pressed again until the dialog goes.
        def answered():
            if ids[0] not in self.display.x("xdotool", "search", "--onlyvisible", "--name", ALLOW_TITLE).split():
                return True
            self.display.x("xdotool", "key", "--clearmodifiers", "--window", ids[0], "alt+a")
            return False

        self.assertTrue(wait_for(answered, 20, interval=0.1), "Allow answered the dialog")

    def status_of(self, task_id):
        return self.service.call("GET", f"/tasks/{task_id}", token=self.token)["status"]

    # ---- the cases ---------------------------------------------------------------------------

    def test_1_local_task_writes_files_and_runs_an_allowed_command(self):
        self.ask("Write a python script #build #steps=1")
        task = self.task_with("#build")
        self.assertIsNotNone(task, "the chat made the task")
        self.assertEqual(task["execution"], "local")
        # The write and the read-only commands need nobody; `touch` does.
        self.allow_in_host_dialog()
        self.assertEqual(wait_for(lambda: self.status_of(task["id"]) in ("done", "failed") and self.status_of(task["id"]), 90), "done")
        built = list(self.folder.glob("*.built"))
        self.assertEqual(len(built), 1, "the allowed command ran once")
        script = self.folder / built[0].name[: -len(".built")]
        self.assertTrue(script.is_file() and script.read_text().strip(), "the patch was written into the folder")
        jobs = self.service.call("GET", f"/local/jobs?task_id={task['id']}&status=all", token=self.token)
        self.assertTrue(jobs and all(job["status"] == "done" for job in jobs), jobs)

    def test_2_a_long_command_is_cancelled_from_the_status_bar(self):
        self.ask("Write a shell script #sleep=300 #steps=1")
        task = self.task_with("#sleep=300")
        self.assertIsNotNone(task)
        self.allow_in_host_dialog()
        running = wait_for(lambda: self.pids("sleep 300"), 60)
        self.assertTrue(running, "the long command runs on this computer")
        self.assertTrue(self.shown(".local-job-cancel:not([disabled])"))
        self.click(".local-job-cancel")
        gone = wait_for(lambda: not self.pids("sleep 300"), 30)
        self.assertTrue(gone, "cancelling stopped the process")

    def test_3_a_killed_agent_is_started_again_and_the_job_is_run_again(self):
        self.ask("Write a shell script #sleep=8 #steps=1")
        task = self.task_with("#sleep=8")
        self.assertIsNotNone(task)
        self.allow_in_host_dialog()
        self.assertTrue(wait_for(lambda: self.pids("sleep 8"), 60), "the command runs")
        agents = self.pids("resources/agent/agent.py")
        self.assertTrue(agents, "the local agent runs")
        subprocess.run(["kill", "-KILL", *agents], check=True)
        # The next tick finds no agent, starts a new one and runs the job again, which asks again.
        self.allow_in_host_dialog()
        self.assertEqual(wait_for(lambda: self.status_of(task["id"]) in ("done", "failed") and self.status_of(task["id"]), 120),
                         "done", self.what_happened())
        restarted = self.pids("resources/agent/agent.py")
        self.assertTrue(restarted and not set(restarted) & set(agents), "a new agent did the work")

    @staticmethod
    def pids(pattern):
        found = subprocess.run(["pgrep", "-f", pattern], capture_output=True, text=True).stdout.split()
        return [pid for pid in found if pid != str(os.getpid())]


if __name__ == "__main__":
    unittest.main()
