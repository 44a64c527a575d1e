function op = two_scale_operator(graph)
% The normalised affinity D^(-1/2)*(W + L + G)*D^(-1/2) of TWO_SCALE_GRAPH's
% GRAPH, its links summed in W by MERGE_LINKS, restricted to its
% constraints, as an operator for LEADING_EIGENVECTORS: apply multiplies a
% block of vectors by Q*N*Q, Q the projector onto the complement of the
% constraints in the coordinates of the normalised problem (y = D^(1/2) x),
% through PROJECTED_SYM_PRODUCT. The constraints touch disjoint nodes, so
% A'*A is diagonal, its triangular factor R the diagonal of A's column
% lengths, and Q a few operations a node. OP also holds n, s (D^(-1/2)), A,
% project (Q), storage ('single': the class of the solver's blocks),
% applyInto (the product written into columns of an array,
% PROJECTED_SYM_PRODUCT's form with Y) and coarse (COARSE_PROBLEM on the
% tiles cut along weak links, whose preconditioner keeps a residual within
% the constraints, with its coarser levels on the tile grid, COARSER_LEVEL).
nodes = size(graph.W, 1);
tiles = size(graph.A, 2);
pixels = nodes - tiles;
N = graph.W;
A = graph.A;
blockOf = graph.blockOf;
tileGrid = graph.tileGrid;
tileCells = graph.tileCells;
clear graph;
d = sym_row_sums(N);
s = 1 ./ sqrt(d);
% in place: the one copy of the weights is scaled where it is
diag_scale_sparse(N, s, s);
A = diag_scale_sparse(A, s, []);
lengths = sqrt(full(sum(A .^ 2, 1)))';
R = spdiags(lengths, 0, tiles, tiles);
% every node's constraint (a node lies in at most one)
[node, tile] = find(A);
tileOf = ones(nodes, 1);
tileOf(node) = tile;
% Q alone: PROJECTED_SYM_PRODUCT's Q*I*Q = Q, on all cores (on the sample
% scaled 4 x, 0.14 s a 12-column block against 0.40 s for Octave's A'*X, the
% gather and the difference)
I = speye(nodes);
project = @(X) in_chunks(@(Y) projected_sym_product(Y, I, A, R), X);
projectInto = @(X, Y, first) into_chunks(I, A, R, X, Y, first);
op.n = nodes;
op.s = s;
op.A = A;
op.project = project;
op.apply = @(X) in_chunks(@(Y) projected_sym_product(Y, N, A, R), X);
% the product written into columns of the solver's array of products: on
% the sample scaled 4 x it saves a new array of the result (which the host
% fills and copies) and its copy into that array, some 45 ms and 0.37 GB
% of the peak a call
op.applyInto = @(X, Y, first) into_chunks(N, A, R, X, Y, first);
% the solver's basis and products in single: its handles take single
% blocks and fill them (PROJECTED_SYM_PRODUCT, and COARSE_CORRECTION in the
% preconditioner), each sum made in double and each value stored rounded
op.storage = 'single';
op.coarse = @() tile_coarse_problem(N, d, A, blockOf, tileOf, node, project, projectInto, ...
                                    pixels, tileCells, tileGrid);
end

function coarse = tile_coarse_problem(N, d, A, tileBlock, tileOf, node, project, projectInto, ...
                                      pixels, tileCells, tileGrid)
% COARSE_PROBLEM on the tiles (TILEBLOCK: every node's tile) cut along the
% weak links of N (SPLIT_AT_EDGES), each tile's coarse node in the part
% that holds most of the tile's pixels, with its coarser levels on the tile
% grid. Uncut, a tile across an edge took one value on both sides: on
% nested squares at 240 x 320 the vectors constant on tiles came no nearer
% than a Rayleigh quotient of 0.985 to an eigenvector of 0.99997, the fine
% solve took 27 products and ended on the vector after the fourth (adjusted
% Rand index 0.79); cut, 0.99996, 8 products and 1.000. NODE lists the
% constrained nodes, TILEOF every node's constraint.
tiles = size(A, 2);
[part, origin] = split_at_edges(N, tileBlock, tiles);
member = node(node <= pixels);
share = sparse(tileOf(member), part(member), 1, tiles, numel(origin));
[most, main] = max(share, [], 2);
held = full(most) > 0;
coarseNodes = pixels + (1:tiles)';
part(coarseNodes(held)) = main(held);
% the parts numbered afresh, without those the coarse nodes left
[~, ~, blockOf] = unique(part);
% The blocks' vectors meet the constraints where every constrained node
% lies in the block of its own constraint, as where no tile was cut (then
% each constraint's weights, times a vector constant on its block in the
% generalised coordinates, sum to 0), and so does the preconditioner's
% result for a residual that meets them, as the block solver's do: it needs
% no projection then (the difference is rounding, 3e-17 relative on the
% sample scaled 4 x), which saves four passes over the block in every call.
% Otherwise the preconditioner's result and the start are projected, the
% preconditioner's in the solver's basis, where its residuals lie
% (preconditionInPlace: on the sample scaled 4 x the eigenvector stage's
% peak without kept memory fell from 3.60 to 3.24 GB when the projection
% first wrote into the basis, the three arrays of a 12-column block of the
% residual, the projection and the host's copy of it to the residual
% alone; the residual is now formed in the basis too).
if isequal(tileOf(node), blockOf(node))
  project = [];
  projectInto = [];
end
blockTile = accumarray(blockOf, tileBlock, [], @max);
coarse = coarser_level(coarse_problem(N, [], [], d, blockOf, project, pixels, projectInto), ...
                       tileCells(blockTile), tileGrid);
end

function into_chunks(N, A, R, X, Y, first)
% P*N*P*X into Y(:, first:first+size(X, 2)-1), 12 columns a call as
% IN_CHUNKS cuts them.
for c = 1:12:size(X, 2)
  columns = c:min(c + 11, size(X, 2));
  projected_sym_product(X(:, columns), N, A, R, Y, first + c - 1);
end
end
