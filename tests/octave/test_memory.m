function test_memory ()
% Every plug-in of plugins.txt, called a few thousand times in this Octave
% process with a valid call and with a call that ends in an error, must not
% make the process grow: Octave reclaims the arrays and mxCalloc blocks of a
% call, but not the texts that mxArrayToString hands out, nor anything taken
% from the C or C++ heap. Where a plug-in reads a text, the failing call
% passes a long one, so a text left unfreed costs 10 KB a call.
  % Under AddressSanitizer (the sanitized run of this suite) the resident
  % size holds the sanitizer's shadow memory and the quarantine of freed
  % blocks, which grow whatever the plug-ins do: there is nothing to measure.
  if (any (strfind (fileread ('/proc/self/maps'), 'libasan')))
    printf ('test_memory: skipped, the AddressSanitizer runtime is loaded\n');
    return;
  end
  long = repmat ('x', 1, 10000);
  cases = memory_cases (long);
  names = plugin_names ();
  missing = setdiff (names, cases(:, 1));
  assert (isempty (missing), ['no memory case for: ' strjoin(missing, ', ')]);

  repeats = 2000;
  for k = 1:rows (cases)
    [name, valid, failing] = cases{k, :};
    run_calls (valid, failing, 200);          % warm-up: caches, lazy loading
    before = resident_kb ();
    run_calls (valid, failing, repeats);
    grown = resident_kb () - before;
    % a lost 10 KB text per failing call would be about 20 MB
    assert (grown < 2048, '%s: resident memory grew by %d KB over %d calls', ...
            name, grown, 2 * repeats);
  end
end

function cases = memory_cases (long)
% {plug-in, valid call, call that ends in an error}
  rows = int32 ([0 1 1]'); starts = int32 ([0 2 3]');
  L = tril (sprand (30, 30, 0.2) + speye (30));
  A = sparse ([ones(15, 1); zeros(15, 1)]);
  U = chol (sparse ([4 1 0; 1 4 1; 0 1 4]));
  cases = {
    'pixel_pair_weights', ...
      @() pixel_pair_weights (rows, starts, struct ('mode', 'F', 'F', [0; 2])), ...
      @() pixel_pair_weights (rows, starts, struct ('mode', long, 'F', [0; 2]))
    'pixel_pair_weights', ...
      @() pixel_pair_weights (rows, starts, located_options ('mixed', [1 2])), ...
      @() pixel_pair_weights (rows, starts, located_options (long, [1 2]))
    'pixel_pair_weights', ...
      @() pixel_pair_weights (rows, starts, located_options ('IC', [1 2])), ...
      @() pixel_pair_weights (rows, starts, located_options ('IC', [1 5]))
    'window_pair_map', ...
      @() window_pair_map ([20 30], 2, 0.5), ...
      @() window_pair_map ([20 30], 2, -1)
    'lattice_adjacency', ...
      @() lattice_adjacency (20, 30, 8), ...
      @() lattice_adjacency (0, 30)
    'tile_labels', ...
      @() tile_labels (20, 30, 4, 5), ...
      @() tile_labels (-1, 30, 4, 5)
    'lower_sym_product', ...
      @() lower_sym_product ((1:30)', L), ...
      @() lower_sym_product ((1:30)', full (L))
    'projected_sym_product', ...
      @() projected_sym_product ((1:30)', L, A, qr (A, 0)), ...
      @() projected_sym_product ((1:30)', L, A, sparse (1, 1))
    'sym_row_sums', ...
      @() sym_row_sums (L), ...
      @() sym_row_sums ({L})
    'diag_scale_sparse', ...
      @() diag_scale_sparse (L, (1:30)', []), ...
      @() diag_scale_sparse (L, (1:31)', [])
    'unit_norm_columns', ...
      @() unit_norm_columns (rand (30, 3)), ...
      @() unit_norm_columns (single (1))
    'block_gram', ...
      @() block_gram (rand (30, 3), rand (30, 2)), ...
      @() block_gram (rand (30, 3), rand (29, 2))
    'block_combine', ...
      @() block_combine (rand (30, 3), rand (3, 2)), ...
      @() block_combine (rand (30, 3), rand (4, 2))
    % the order refused after the work buffer that checks it is taken
    'coarse_correction', ...
      @() coarse_correction (rand (30, 3), ceil ((1:30)' / 10), ones (30, 1), U, [2 1 3]), ...
      @() coarse_correction (rand (30, 3), ceil ((1:30)' / 10), ones (30, 1), U, [2 2 3])
    % a request opened and ended, so that each call finds none open
    'keep_freed_memory', ...
      @() [keep_freed_memory(true), keep_freed_memory(false)], ...
      @() keep_freed_memory (2)
    'coarse_to_fine_fit', ...
      @() quiet_fit ('coarse_to_fine_fit', 3), ...
      @() quiet_fit ('coarse_to_fine_fit', 0)
    'tile_sweep_fit', ...
      @() quiet_fit ('tile_sweep_fit', 3), ...
      @() quiet_fit ('tile_sweep_fit', 101)
    'simplex_projection', ...
      @() simplex_projection ([1 1.5 -2.1], 3), ...
      @() simplex_projection ([1 1.5 -2.1], 4)
    'row_argmax', ...
      @() row_argmax (rand (50, 4)), ...
      @() row_argmax (zeros (3, 0))
    'label_block_sums', ...
      @() label_block_sums (int32 ([1; 2; 1]), rand (3, 2)), ...
      @() label_block_sums (int32 ([1; 3; 1]), rand (3, 2))
    % in place (no output); both texts read, then the plug-in's own message
    'broadcast_vector_op', ...
      @() broadcast_vector_op (ones (4, 3), ones (1, 3), '.*', 'row'), ...
      @() broadcast_vector_op (ones (4, 3), ones (1, 3), long, long)
    % the operator text read, then the direction refused by the checked wrapper
    'broadcast_vector_op', ...
      @() broadcast_vector_op (ones (4, 3), ones (1, 3), '.*', 'col'), ...
      @() broadcast_vector_op (ones (4, 3), ones (1, 3), long, 1)
  };
end

% Options of mode "multiscale_option" on a 2 x 2 image with the sub-mode
% mode2 (a long unknown text is refused after it is read) and the 1-based
% pixels location (a 5 is refused by the bounds check).
function o = located_options (mode2, location)
  o = struct ('mode', 'multiscale_option', 'mode2', mode2, 'emag', [1 0; 1 0], ...
              'ephase', [0 1; 1 1], 'isPhase', 1, 'F', ones (2, 2, 2), 'location', location);
end

% A power-1 sweep of a 6 x 5 image of K channels, its summary line captured
% (K = 3 is valid, 0 and 101 are refused).
function quiet_fit (name, K)
  X = ones (6, 5, max (K, 1)) / max (K, 1);
  W = ones (4, max (K, 1), 30);
  evalc ('feval (name, 1, [6 5], X, X, W, ones (2, K), K, 0);');
end

function run_calls (valid, failing, n)
  for k = 1:n
    valid ();
    try
      failing ();
      error ('test_memory:noError', 'the failing call did not fail');
    catch err
      if (strcmp (err.identifier, 'test_memory:noError'))
        rethrow (err);
      end
    end
  end
end

function kb = resident_kb ()
  text = fileread ('/proc/self/status');
  kb = str2double (regexp (text, 'VmRSS:\s*(\d+)', 'tokens', 'once'){1});
end

function names = plugin_names ()
  here = fileparts (mfilename ('fullpath'));
  text = fileread (fullfile (here, '..', '..', 'plugins.txt'));
  names = regexp (text, '(?m)^([a-z_0-9]+):', 'tokens');
  names = cellfun (@(t) t{1}, names, 'UniformOutput', false);
end
