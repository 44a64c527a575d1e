function octave_workers(jobs, workers, job_function)
% Runs JOB_FUNCTION on every job in WORKERS Octave processes (parcellfun,
% octave-parallel), each record reaching folder_progress as it arrives.
% JOB_FUNCTION must be a handle to a function of a file on the path: the
% workers are other processes, which cannot reach a private function.
%
% A worker process that ends (killed, or out of memory) ends parcellfun.
% The job it held is one of the first WORKERS jobs not yet recorded, since
% parcellfun hands them out in order; those are then run one to a process,
% so that the one that ends its process fails alone, and the rest go on.
names = {'OMP_NUM_THREADS', 'OPENBLAS_NUM_THREADS'};
saved = cellfun(@getenv, names, 'UniformOutput', false);
% The workers start with these: OpenBLAS reads its count only when it loads.
% A pool of an earlier call started with other counts, so it goes first.
for v = 1:numel(names)
  setenv(names{v}, sprintf('%d', jobs(1).threads));
end
parcellfun_set_nproc(0);
restore = onCleanup(@() stop_workers(names, saved));
pending = jobs;
while ~isempty(pending)
  try
    % CumFunc runs in this process as the results come in; the first one
    % it sees is the second result, with the first beside it.
    last = parcellfun(workers, job_function, num2cell(pending), 'UniformOutput', false, ...
                      'CumFunc', @arrived, 'VerboseLevel', 0);
    folder_progress('add', last{1});
    pending = pending([]);
  catch
    parcellfun_set_nproc(0);
    recorded = folder_progress('records');
    pending = pending(~ismember([pending.index], [recorded.index]));
    held = pending(1:min(workers, numel(pending)));
    pending = pending(numel(held) + 1:end);
    for j = 1:numel(held)
      folder_progress('add', alone(job_function, held(j)));
    end
  end
end
end

function latest = arrived(earlier, latest)
folder_progress('add', earlier);
folder_progress('add', latest);
end

function record = alone(job_function, job)
% One job in a process of its own: if the process ends, the job was the cause.
try
  record = parcellfun(1, job_function, {job}, 'UniformOutput', false, 'VerboseLevel', 0);
  record = record{1};
catch
  parcellfun_set_nproc(0);
  record = struct('index', job.index, 'file', job.name, 'k', NaN, 'seconds', 0, ...
                  'status', 'failed', 'message', ...
                  'its worker process ended before it was done (killed, or out of memory)');
end
end

function stop_workers(names, saved)
% Leaves no worker processes and the thread counts as they were.
parcellfun_set_nproc(0);
for v = 1:numel(names)
  if isempty(saved{v})
    unsetenv(names{v});
  else
    setenv(names{v}, saved{v});
  end
end
end
