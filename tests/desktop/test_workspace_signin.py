"""The workspace's own sign-in in the real host: with no session the start-up overlay gives way to
the sign-in panel; a device code approved by another signed-in client signs the window in without
a page load, the welcome screen greets once, and the working screen follows. With a session but
no answer from the service the overlay stops in its error phase, and its retry recovers.
"""

import unittest
import urllib.parse

from harness import Display, WebDriver, wait_for
from workspace_harness import BUILT_ORIGIN, REDIRECT, RecorderHome, Service, skip_if_built_origin_answers

LOCAL = "quorix://localhost/workspace/"

TEXT = "const el = document.querySelector(arguments[0]); return el ? el.textContent : null;"
ATTRIBUTE = "const el = document.querySelector(arguments[0]); return el ? el.getAttribute(arguments[1]) : null;"


class WorkspaceSignIn(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.home = RecorderHome("quorix-ws-signin-", ("http", "https"))
        cls.service = Service()
        cls.display = Display()
        cls.driver = WebDriver(cls.display, env=cls.home.env)

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()
        cls.display.close()
        cls.service.close()
        cls.home.remove()

    def opened(self):
        return self.home.opened()

    def text(self, css):
        return self.driver.execute(TEXT, css)

    def shown(self, css, timeout=20):
        return wait_for(lambda: self.driver.execute("return !!document.querySelector(arguments[0])", css), timeout)

    def gone(self, css, timeout=20):
        return wait_for(lambda: self.driver.execute("return !document.querySelector(arguments[0])", css), timeout)

    def click(self, css):
        self.driver.click(self.driver.find(css))

    def redirect_to_service(self):
        self.driver.execute(REDIRECT, BUILT_ORIGIN, self.service.url)

    def test_1_device_sign_in_greets_once_without_a_page_load(self):
        self.driver.navigate(LOCAL)
        self.driver.execute("localStorage.clear()")
        self.driver.navigate(LOCAL)
        # No session: no question to the service, the overlay fades out over the sign-in panel.
        self.assertTrue(self.shown(".ws-signin-card"))
        self.assertTrue(self.gone(".splash"), "the overlay went away")
        self.redirect_to_service()
        self.driver.execute("window.__samePage = true")

        # Dismissed and brought back, the panel starts a new device grant, now from this service.
        self.click(".ws-signin-cancel")
        self.assertTrue(self.shown(".ws-signin-card .btn-primary"))
        self.click(".ws-signin-card .btn-primary")
        self.assertTrue(wait_for(lambda: (self.text(".ws-device-code") or "").strip(), 20))
        user_code = self.text(".ws-device-code").strip()

        self.click(".ws-signin-device .btn-primary")
        verify_url = f"{self.service.url}/auth/device?uc={urllib.parse.quote(user_code)}"
        self.assertEqual(wait_for(lambda: self.opened() or None, 10), [verify_url])

        token = self.service.sign_in("desktop-signin@example.com")
        self.service.call("POST", f"/auth/device/{urllib.parse.quote(user_code)}/approve?decision=authorize", token=token)
        # The poll comes at most every 5 s; the welcome screen follows on the same page.
        self.assertTrue(self.shown(".welcome-start", timeout=30))
        self.assertTrue(self.driver.execute("return window.__samePage === true"), "signed in without a page load")
        self.click(".welcome-start")
        self.assertTrue(self.gone(".welcome"))
        self.assertTrue(self.shown(".ws-header"))
        self.assertEqual(self.driver.execute("return localStorage.getItem('quorix_onboarded')"), "true")
        self.assertTrue(self.driver.execute("return !!localStorage.getItem('quorix_token')"))

    def test_2_overlay_stops_in_its_error_phase_and_a_retry_recovers(self):
        if not self.driver.execute("return !!localStorage.getItem('quorix_token')"):
            self.skipTest("needs the session of the sign-in test before it")
        skip_if_built_origin_answers()
        # A new start with the session but the service out of reach (the built-in address has no
        # service here): the overlay stops in its error phase; a retry that reaches it recovers.
        self.driver.navigate(LOCAL)
        self.assertTrue(wait_for(lambda: self.driver.execute(ATTRIBUTE, ".splash", "data-phase") == "error", 20))
        before = len(self.opened())
        self.click(".splash-btn:not(.splash-btn-main)")
        self.assertEqual(wait_for(lambda: self.opened()[before:] or None, 10), [BUILT_ORIGIN])
        self.redirect_to_service()
        self.click(".splash-btn-main")
        self.assertTrue(self.gone(".splash"))
        self.assertTrue(self.shown(".ws-sidebar"))
        self.assertEqual(self.driver.execute("return document.querySelectorAll('.welcome').length"), 0, "greeted once")


if __name__ == "__main__":
    unittest.main()
