#!/usr/bin/python3
"""The real-world corpus script's peak memory reading: a child's figure must be its own, not the
script's (a child started straight from the script carries the script's peak across exec)."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import realworld_corpus  # noqa: E402

MB = 1024  # kB


class PeakMemoryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # This process grows well past any child below, every page touched.
        cls.ballast = b"\x01" * (256 << 20)

    def test_a_small_child_reads_small_and_a_large_one_its_own_size(self):
        for command, low, high in [
            (["true"], 0, 16 * MB),
            ([sys.executable, "-c", "b = b'x' * (96 << 20)"],
             96 * MB, 160 * MB),
        ]:
            with self.subTest(command=command[-1]):
                peak = realworld_corpus.peak_memory_kb(command)
                self.assertIsNotNone(peak)
                self.assertGreaterEqual(peak, low)
                self.assertLess(peak, high)

    def test_a_failing_child_has_no_figure(self):
        self.assertIsNone(realworld_corpus.peak_memory_kb(["false"]))


if __name__ == "__main__":
    unittest.main()
