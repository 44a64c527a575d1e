function give_back_kept_memory()
% The memory that the host's allocator keeps for reuse (KEEP_FREED_MEMORY)
% given back to the system, and kept again from here on: every open
% request ended, then as many opened again. Where a stage's arrays do not
% fit in the holes that earlier stages left, they would be added to them;
% given back, the stage's peak is its own arrays. The arrays made next fault
% in afresh, which costs time: worth it only where the holes are large.
[~, depth] = keep_freed_memory(true);
for d = 1:depth
  keep_freed_memory(false);
end
for d = 1:depth - 1
  keep_freed_memory(true);
end
end
