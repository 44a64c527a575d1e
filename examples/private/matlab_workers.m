function matlab_workers(jobs, workers, job_function)
% Runs JOB_FUNCTION on every job in a parallel pool of MATLAB (parfor), at
% most WORKERS at once; the records reach folder_progress here, in the
% client, as the workers send them, and once more when the loop ends, in
% case a message is still on its way. A pool already open is used as it is.
pool = gcp('nocreate');
if isempty(pool)
  pool = parpool(workers);
end
workers = min(workers, pool.NumWorkers);
queue = parallel.pool.DataQueue;
listener = afterEach(queue, @(record) folder_progress('add', record));
cleanup = onCleanup(@() delete(listener));
results = cell(1, numel(jobs));
parfor (j = 1:numel(jobs), workers)
  record = job_function(jobs(j));
  send(queue, record);
  results{j} = record;
end
for j = 1:numel(results)
  folder_progress('add', results{j});
end
end
