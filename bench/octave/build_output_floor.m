function [dir, cleanup] = build_output_floor ()
% [DIR, CLEANUP] = BUILD_OUTPUT_FLOOR () compiles the benchmarks' throwaway
% plug-in output_floor (bench/fixtures/output_floor.cpp) into a new temporary
% folder DIR and puts DIR on the path; when CLEANUP is cleared (at the end of
% the caller), DIR leaves the path and is deleted. Shared by the Octave
% benchmarks.
  here = fileparts (mfilename ('fullpath'));
  src = fullfile (here, '..', 'fixtures', 'output_floor.cpp');
  dir = tempname ();
  mkdir (dir);
  cleanup = onCleanup (@() remove_floor (dir));
  root = fullfile (here, '..', '..');          % bench/read_bound.h, include/parallel
  [out, status] = mkoctfile ('--mex', ['-I' root], ['-I' fullfile(root, 'include')], '-o', ...
                             fullfile (dir, 'output_floor.mex'), src);
  if (status != 0)
    error ('cannot build output_floor: %s', out);
  end
  addpath (dir);
end

function remove_floor (dir)
  if (any (strcmp (dir, strsplit (path (), pathsep ()))))
    rmpath (dir);
  end
  confirm_recursive_rmdir (false, 'local');
  rmdir (dir, 's');
end
