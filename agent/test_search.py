"""Search in files: plain or regular expression, with or without case, over
the files that are not ignored, grouped by file, bounded. Through the real agent."""

import os
import shutil
import tempfile
import unittest

from harness import AgentProcess


class SearchOverHttp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="quorix-search-")
        files = {
            ".gitignore": "build/\n",
            "a.py": "def Greet():\n    return 'hello'\n",
            "b/c.txt": "greet me\r\nnothing\r\nGREET again\r\n",
            "build/out.txt": "greet ignored\n",
            "long.txt": "x" * 1000 + "greet" + "y" * 1000 + "\n",
        }
        for rel, text in files.items():
            path = os.path.join(cls.root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", newline="") as out:
                out.write(text)
        with open(os.path.join(cls.root, "blob.bin"), "wb") as out:
            out.write(b"\0\0greet\n")
        cls.agent = AgentProcess()
        cls.agent.bind(cls.root)

    @classmethod
    def tearDownClass(cls):
        cls.agent.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def search(self, query, regex=False, case=False):
        return self.agent.post("/search", {"query": query, "regex": regex, "case": case})

    def hits(self, answer):
        return [(f["path"], m["line"], m["column"]) for f in answer.body["files"] for m in f["matches"]]

    def test_plain_regex_and_case(self):
        cases = [
            # Folders first, then files, as the tree shows them.
            ("greet", False, False, [("b/c.txt", 1, 1), ("b/c.txt", 3, 1), ("a.py", 1, 5), ("long.txt", 1, 1001)]),
            ("greet", False, True, [("b/c.txt", 1, 1), ("long.txt", 1, 1001)]),
            ("^GREET\\b", True, True, [("b/c.txt", 3, 1)]),
            ("re.urn", False, False, []),  # plain: the dot is a dot
            ("re.urn", True, False, [("a.py", 2, 5)]),
        ]
        for query, regex, case, expected in cases:
            with self.subTest(query=query, regex=regex, case=case):
                answer = self.search(query, regex, case)
                self.assertEqual(answer.status, 200, answer.body)
                self.assertEqual(self.hits(answer), expected)

    def test_previews_are_cut_around_the_match_and_line_ends_dropped(self):
        answer = self.search("greet")
        by_path = {f["path"]: f["matches"] for f in answer.body["files"]}
        self.assertEqual(by_path["b/c.txt"][0]["preview"], "greet me")
        long = by_path["long.txt"][0]
        self.assertLessEqual(len(long["preview"]), 240)
        self.assertEqual(long["preview"][long["from"]:long["to"]], "greet")

    def test_refuses_a_bad_expression_and_an_empty_query(self):
        self.assertEqual(self.search("(", regex=True).body["code"], "bad_regex")
        self.assertEqual(self.search("").status, 400)

    def test_stops_at_the_bound_and_says_so(self):
        import agent_search
        answer = agent_search.search(self.root, "e", max_matches=2)
        self.assertEqual(answer["matches"], 2)
        self.assertTrue(answer["truncated"])


if __name__ == "__main__":
    unittest.main()
