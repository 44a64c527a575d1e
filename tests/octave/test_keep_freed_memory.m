function test_keep_freed_memory ()
% keep_freed_memory (the Octave build): while a request is open a freed
% large array stays with the process (its resident memory does not fall) and
% the next one of that size reuses it; the last request's end gives it back;
% requests nest; the segmentation closes its own request, on an error too;
% the refused inputs.
  here = fileparts (mfilename ('fullpath'));
  addpath (fullfile (here, '..', '..', 'examples'));
  close_all ();

  [kept, depth] = keep_freed_memory (true);
  assert (depth, 1);
  if kept
    before = resident_mb ();
    A = ones (2 ^ 24, 1);   % 128 MB, written
    % measured across the free itself: the array may take in part memory
    % that earlier tests freed and the heap still holds, so the growth from
    % before can fall short of 128 MB (95 MB in a run beside the other sets)
    with = resident_mb ();
    clear A;
    held = resident_mb ();
    assert (with - held < 20, 'a freed 128 MB array was given back (%.0f MB of it)', ...
            with - held);
    A = ones (2 ^ 24, 1);
    clear A;
    assert (resident_mb () - held < 20, 'the second array did not reuse the first');
  end
  [kept2, depth] = keep_freed_memory (true);
  assert (depth, 2);
  assert (kept2, kept);
  [~, depth] = keep_freed_memory (false);
  assert (depth, 1);
  [kept, depth] = keep_freed_memory (false);
  assert (depth, 0);
  assert (~kept);
  if kept2
    assert (resident_mb () - before < 50, 'the kept memory was not given back');
  end
  check_id (@() keep_freed_memory (false), 'keep_freed_memory:unbalanced');

  % the segmentation's request ends with it, and with its errors (raised
  % after it opened its request)
  randn ('state', 3);
  scene = [zeros(40, 24), ones(40, 24)] + 0.05 * randn (40, 48);
  assert (numel (unique (segment_image (scene, 'k', 2))) == 2);
  check_id (@() keep_freed_memory (false), 'keep_freed_memory:unbalanced');
  check_id (@() segment_image ([1 NaN; 0 1]), 'segment_image:image');
  check_id (@() segment_image (rand (3, 3), 'k', 10), 'segment_image:k');
  check_id (@() keep_freed_memory (false), 'keep_freed_memory:unbalanced');

  check_id (@() keep_freed_memory (), 'keep_freed_memory:nargin');
  check_id (@() keep_freed_memory (true, true), 'keep_freed_memory:nargin');
  for bad = {2, NaN, [1 1], [], 'y', complex(1, 1), sparse(1), {true}}
    check_id (@() keep_freed_memory (bad{1}), 'keep_freed_memory:input');
  end
end

function close_all ()
  % requests other tests of this process left open
  while true
    try
      keep_freed_memory (false);
    catch
      return;
    end
  end
end

function mb = resident_mb ()
% The process's anonymous resident memory (its arrays), in MB, where the
% kernel reports it: not all of VmRSS, whose file-backed pages (the program's
% and its libraries') come and go with what runs beside this test.
  text = fileread ('/proc/self/status');
  field = regexp (text, 'RssAnon:\s*(\d+)', 'tokens', 'once');
  if (isempty (field))
    field = regexp (text, 'VmRSS:\s*(\d+)', 'tokens', 'once');
  end
  mb = str2double (field{1}) / 1024;
end
