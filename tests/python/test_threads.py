"""Runs from Python threads at once: the C++ runs without the GIL, and the figures are those of one at a time."""

import threading

import numpy as np

import mojette

RUNS = [("gapcode", "inter", None, 0), ("ctxcodec", None, 2, 2), ("lococode", "inter", None, 1),
        ("ctxrounds2", None, 2, 0)]


def test_runs_at_once_give_the_figures_of_one_at_a_time(camera):
    alone = [mojette.run(coder, camera, 8, mode=mode, rounds=rounds, threads=threads).as_dict()
             for coder, mode, rounds, threads in RUNS]
    together = [None] * len(RUNS)
    start = threading.Barrier(len(RUNS))

    def one(k):
        coder, mode, rounds, threads = RUNS[k]
        start.wait()
        together[k] = mojette.run(coder, camera, 8, mode=mode, rounds=rounds, threads=threads).as_dict()

    workers = [threading.Thread(target=one, args=(k,)) for k in range(len(RUNS))]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    assert together == alone


def test_transform_and_codec_from_threads_at_once(camera):
    data = mojette.encode(camera, n=6)
    results = {}

    def code(k):
        results[k] = mojette.decode(mojette.encode(camera, n=6))

    workers = [threading.Thread(target=code, args=(k,)) for k in range(3)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    assert all(np.array_equal(image, camera) for image in results.values())
    assert mojette.encode(camera, n=6) == data
