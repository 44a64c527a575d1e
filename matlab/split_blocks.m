%SPLIT_BLOCKS  Blocks of nodes cut into the connected pieces of their strong links, on all cores.
%   [PART, ORIGIN] = SPLIT_BLOCKS(L, BLOCK, M, THETA) cuts every block of
%   nodes into the connected components of its strong links, so that an
%   aggregation (blocks of pixels for a coarse problem) need not straddle
%   an edge of the image. Every entry L(i, j) stored off the diagonal is a
%   link between nodes i and j of value L(i, j), whichever triangle holds
%   it (an entry stored as (i, j) and as (j, i) is two links; entries on
%   the diagonal are ignored). The strength S(i) of a node is the largest
%   positive value among its links, 0 when it has none (NaN and values of
%   0 or less never count). A link of value w between i and j is strong
%   when BLOCK(i) == BLOCK(j), w > 0 and w >= THETA * max(S(i), S(j)):
%   strong for both of its nodes. A node without a strong link is joined to
%   its strongest neighbour in its block instead (the largest positive
%   value; of equal ones, the smaller node), where it has one. PART(i) is
%   the component of node i in the graph of these links, so a component
%   never crosses blocks: a block across an edge is cut there, and a node
%   that is weakly linked to all joins one side without joining the sides
%   through it. The components are numbered block
%   after block (block 1's first), within a block in the order of their
%   smallest node; a block no node is in gets none. The result is the same
%   whatever the number of threads (OMP_NUM_THREADS, or maxNumCompThreads
%   in MATLAB).
%
%   L       real sparse double n x n matrix.
%   BLOCK   full real double, n values: the block (1 to M) of every node.
%   M       the number of blocks, a whole number.
%   THETA   full real double scalar from 0 to 1: the share of the
%           stronger of its nodes' strengths that a link needs to be strong
%           (0: every positive link within a block; 1: only a link that is
%           the strongest of both of its nodes).
%
%   PART    n x 1 double, the component (1 to P) of every node.
%   ORIGIN  P x 1 double, the block of every component: ORIGIN(PART)
%           equals BLOCK(:).
%
%   Errors: split_blocks:nargin unless there are four inputs and at most
%   two outputs; split_blocks:input for an input of the wrong class (L not
%   a real sparse double matrix, BLOCK, M or THETA not full real double);
%   split_blocks:size when L is not square or BLOCK does not hold a value
%   for every row of L; split_blocks:blocks when M is not one whole number
%   from 0 to 4294967294; split_blocks:nodes for a BLOCK value that is not
%   a whole number from 1 to M; split_blocks:theta when THETA is not one
%   number from 0 to 1; split_blocks:tooLarge for an L of more than
%   4294967294 rows; split_blocks:outOfMemory.
%
%   Example: a path of five nodes, the link between nodes 2 and 3 weak
%   (0.1 against strengths of 1), the link between 4 and 5 across blocks.
%     >> L = sparse([2 3 4 5], [1 2 3 4], [1 0.1 1 1], 5, 5);
%     >> [part, origin] = split_blocks(L, [1 1 1 1 2], 2, 0.5);
%     >> part'
%     ans =
%
%        1   1   2   2   3
%
%     >> origin'
%     ans =
%
%        1   1   2
%
%     >> split_blocks(L, [1 1 1 1 2], 2, 0)'
%     ans =
%
%        1   1   1   1   2
%
%
%   See also COARSE_RESTRICTION, COARSE_CORRECTION.
