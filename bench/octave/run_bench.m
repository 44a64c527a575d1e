% Runs every bench/octave/bench_*.m against the Octave builds of the plug-ins
% and prints their figures. Benchmarks never fail on a time.
% Usage: octave-cli run_bench.m <folder of the .mex files>
args = argv ();
addpath (args{1});
here = fileparts (mfilename ('fullpath'));
addpath (here);
files = dir (fullfile (here, 'bench_*.m'));
status = 0;
for k = 1:numel (files)
  [~, name] = fileparts (files(k).name);
  try
    feval (name);
  catch err
    printf ('%s did not run: %s\n', name, err.message);
    status = 1;
  end
end
exit (status);
