#!/usr/bin/python3
"""scikit-learn's spectral clustering on the development scenes, as its
documented image recipe does it, tuned per scene on the truth: the best of
smoothing sigma in {0, 1, 2} and beta in {5, 10, 20}, which is the peer's
best case. Reads <folder>/scenes.mat (written by run_quality.m), writes
<folder>/peer.csv: scene, noise, ARI, sigma, beta, seconds of the best
setting, seconds of all nine, settings that ran out of time. The 9 settings of
every scene run in worker processes of one thread each, as many at once as the
machine has cores, or the second argument says. Most take seconds; ARPACK on a
graph of nearly disconnected parts (no smoothing, a large beta) can run for an
hour, so a setting is given LIMIT seconds and, past them, counted as not done
(the scene's best is then of the others). Each result is kept in
<folder>/peer_cache/ as it comes, so a second run does only what is missing.

Usage: peer_scikit_learn.py <folder> [processes]
"""
import csv
import hashlib
import os
import signal
import sys
import time

# one thread a process: the settings run side by side instead
for variable in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[variable] = "1"

from multiprocessing import Pool

import numpy as np
from scipy.io import loadmat
from scipy.ndimage import gaussian_filter
from sklearn.cluster import spectral_clustering
from sklearn.feature_extraction import image as image_graphs
from sklearn.metrics import adjusted_rand_score

SIGMAS = (0, 1, 2)
BETAS = (5, 10, 20)
EPS = 1e-6
LIMIT = 240  # seconds a setting may take


def gradient_graph(picture):
    """The recipe's graph: img_to_graph on a grey image (the grey-level
    difference of 4-neighbours). A colour image has no such call; its edges
    get the Euclidean distance of the three channels' differences, on the
    same pattern."""
    if picture.ndim == 2:
        return image_graphs.img_to_graph(picture)
    graphs = [image_graphs.img_to_graph(np.ascontiguousarray(picture[:, :, c]))
              for c in range(picture.shape[2])]
    graph = graphs[0].copy()
    graph.data = np.sqrt(sum(g.data ** 2 for g in graphs))
    return graph


def segment(picture, k, sigma, beta):
    if sigma > 0:
        if picture.ndim == 2:
            picture = gaussian_filter(picture, sigma)
        else:
            picture = np.stack([gaussian_filter(picture[:, :, c], sigma)
                                for c in range(picture.shape[2])], axis=2)
    graph = gradient_graph(picture)
    graph.data = np.exp(-beta * graph.data / graph.data.std()) + EPS
    labels = spectral_clustering(graph, n_clusters=k, eigen_solver="arpack",
                                 assign_labels="discretize", random_state=0)
    return labels


class OutOfTime(Exception):
    pass


def out_of_time(signum, frame):
    raise OutOfTime()


def run(task):
    """One setting on one scene: its index, sigma, beta, ARI (NaN when out
    of time), seconds and labels (None when out of time)."""
    index, picture, truth, k, sigma, beta, cache = task
    if os.path.exists(cache):
        saved = np.load(cache)
        labels = saved["labels"] if saved["labels"].size else None
        return index, sigma, beta, float(saved["score"]), float(saved["seconds"]), labels
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(LIMIT)
    t0 = time.perf_counter()
    try:
        labels = segment(picture, k, sigma, beta).reshape(picture.shape[:2])
        score = adjusted_rand_score(truth, labels.ravel(order="F"))
    except OutOfTime:
        labels, score = None, float("nan")
    finally:
        signal.alarm(0)
    seconds = time.perf_counter() - t0
    np.savez(cache + ".part.npz", score=score, seconds=seconds,
             labels=labels if labels is not None else np.zeros(0))
    os.replace(cache + ".part.npz", cache)
    return index, sigma, beta, score, seconds, labels


def main():
    folder = sys.argv[1]
    processes = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    data = loadmat(f"{folder}/scenes.mat", squeeze_me=True, struct_as_record=False)
    scenes = np.atleast_1d(data["scenes"])
    cache = f"{folder}/peer_cache"
    os.makedirs(cache, exist_ok=True)
    tasks = []
    for index, scene in enumerate(scenes):
        picture = np.asarray(scene.image, dtype=float)
        truth = np.asarray(scene.truth).ravel(order="F")
        # the picture's digest in the name: a changed scene is not read from the cache
        digest = hashlib.sha1(picture.tobytes()).hexdigest()[:12]
        tag = f"{scene.name}_{float(scene.noise):.2f}_{digest}"
        tasks += [(index, picture, truth, int(scene.k), sigma, beta,
                   f"{cache}/{tag}_{sigma}_{beta}.npz")
                  for sigma in SIGMAS for beta in BETAS]
    results = []
    with Pool(processes) as pool:
        for result in pool.imap_unordered(run, tasks, chunksize=1):
            results.append(result)
            if len(results) % 20 == 0:
                print(f"peer: {len(results)} of {len(tasks)} settings done", flush=True)
    rows = []
    for index, scene in enumerate(scenes):
        # in the order of the settings, so that a tie goes to the same one on every run
        mine = sorted((r for r in results if r[0] == index), key=lambda r: (r[1], r[2]))
        done = [r for r in mine if r[5] is not None]
        total = sum(r[4] for r in mine)
        late = len(mine) - len(done)
        if done:
            best = max(done, key=lambda r: r[3])
            labels = best[5] + 1
        else:
            best = (index, float("nan"), float("nan"), float("nan"), float("nan"), None)
            labels = np.ones(np.asarray(scene.truth).shape, dtype=int)
        rows.append([scene.name, float(scene.noise), best[3], best[1], best[2], best[4],
                     total, late])
        np.savetxt(f"{folder}/peer_{scene.name}_{float(scene.noise):.2f}.txt", labels,
                   fmt="%d")
        print(f"peer {scene.name} {float(scene.noise):.2f}: ARI {best[3]:.3f} "
              f"(sigma {best[1]}, beta {best[2]}), {best[4]:.2f} s, all nine {total:.1f} s, "
              f"{late} out of time", flush=True)
    with open(f"{folder}/peer.csv", "w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["scene", "noise", "ari", "sigma", "beta", "seconds", "tuning_seconds",
                         "out_of_time"])
        writer.writerows(rows)


if __name__ == "__main__":
    main()
