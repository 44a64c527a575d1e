function dir = build_output_floor ()
% DIR = BUILD_OUTPUT_FLOOR () compiles the benchmarks' throwaway plug-in
% output_floor (bench/fixtures/output_floor.cpp) into a new temporary folder
% DIR; shared by the Octave benchmarks.
  here = fileparts (mfilename ('fullpath'));
  src = fullfile (here, '..', 'fixtures', 'output_floor.cpp');
  dir = tempname ();
  mkdir (dir);
  root = fullfile (here, '..', '..');          % bench/read_bound.h, include/parallel
  [out, status] = mkoctfile ('--mex', ['-I' root], ['-I' fullfile(root, 'include')], '-o', ...
                             fullfile (dir, 'output_floor.mex'), src);
  if (status != 0)
    error ('cannot build output_floor: %s', out);
  end
end
