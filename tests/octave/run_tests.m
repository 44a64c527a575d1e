% Runs every tests/octave/test_*.m against the Octave builds of the plug-ins.
% Usage: octave-cli run_tests.m <folder of the .mex files>
% Each test file is a function without arguments that errors on a failure.
args = argv ();
if numel (args) < 1
  error ('usage: run_tests.m <folder of the .mex files>');
end
addpath (args{1});
here = fileparts (mfilename ('fullpath'));
addpath (here);
files = dir (fullfile (here, 'test_*.m'));
passed = 0;
failed = 0;
for k = 1:numel (files)
  [~, name] = fileparts (files(k).name);
  try
    feval (name);
    printf ('PASS %s\n', name);
    passed++;
  catch err
    printf ('FAIL %s: %s\n', name, err.message);
    failed++;
  end
end
printf ('%d passed, %d failed\n', passed, failed);
exit (failed > 0);
