#!/usr/bin/python3
"""scikit-learn's spectral clustering on the development scenes, as its
documented image recipe does it, tuned per scene on the truth: the best of
smoothing sigma in {0, 1, 2} and beta in {5, 10, 20}, which is the peer's
best case. Reads <folder>/scenes.mat (written by run_quality.m), writes
<folder>/peer.csv: scene, noise, ARI, sigma, beta, seconds of the best
setting, seconds of all nine. The 9 settings of every scene run in worker
processes of one thread each (a setting can take minutes on one core), as many
at once as the machine has cores, or the second argument says.

Usage: peer_spectral.py <folder> [processes]
"""
import csv
import os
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


def run(task):
    """One setting on one scene: its index, ARI, seconds and labels."""
    index, picture, truth, k, sigma, beta = task
    t0 = time.perf_counter()
    labels = segment(picture, k, sigma, beta)
    seconds = time.perf_counter() - t0
    score = adjusted_rand_score(truth, labels.reshape(picture.shape[:2]).ravel(order="F"))
    return index, sigma, beta, score, seconds, labels.reshape(picture.shape[:2])


def main():
    folder = sys.argv[1]
    processes = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    data = loadmat(f"{folder}/scenes.mat", squeeze_me=True, struct_as_record=False)
    scenes = np.atleast_1d(data["scenes"])
    tasks = []
    for index, scene in enumerate(scenes):
        picture = np.asarray(scene.image, dtype=float)
        truth = np.asarray(scene.truth).ravel(order="F")
        tasks += [(index, picture, truth, int(scene.k), sigma, beta)
                  for sigma in SIGMAS for beta in BETAS]
    with Pool(processes) as pool:
        results = pool.map(run, tasks, chunksize=1)
    rows = []
    for index, scene in enumerate(scenes):
        mine = [r for r in results if r[0] == index]
        best = max(mine, key=lambda r: r[3])
        total = sum(r[4] for r in mine)
        best = (best[3], best[1], best[2], best[4], best[5])
        rows.append([scene.name, float(scene.noise), best[0], best[1], best[2], best[3], total])
        np.savetxt(f"{folder}/peer_{scene.name}_{float(scene.noise):.2f}.txt", best[4] + 1,
                   fmt="%d")
        print(f"peer {scene.name} {float(scene.noise):.2f}: ARI {best[0]:.3f} "
              f"(sigma {best[1]}, beta {best[2]}), {best[3]:.2f} s, all nine {total:.1f} s",
              flush=True)
    with open(f"{folder}/peer.csv", "w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["scene", "noise", "ari", "sigma", "beta", "seconds", "tuning_seconds"])
        writer.writerows(rows)


if __name__ == "__main__":
    main()
