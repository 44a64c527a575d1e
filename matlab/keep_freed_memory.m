%KEEP_FREED_MEMORY  Let the host's allocator keep freed arrays for reuse.
%   KEPT = KEEP_FREED_MEMORY(true) opens a request that the allocator of
%   this MATLAB or Octave process serve arrays of every size from its heap
%   and keep the memory of freed arrays for the next ones, instead of
%   mapping every large array afresh from the system and unmapping it when it
%   is freed. Code that makes many temporary arrays of the same large size
%   (an iterative solver on an image's pixels) then no longer pays a page
%   fault for every 4 KB the first time each array is written: on blocks of
%   1.9 million x 12 values (184 MB) a fresh array cost about 0.15 s before
%   its first value was used, a reused one nothing.
%
%   KEEP_FREED_MEMORY(false) ends a request. Requests nest: while any is
%   open the memory stays kept; when the last ends, large arrays are mapped
%   on their own again and the memory kept is given back to the system.
%   Every true needs its false; onCleanup makes sure of it:
%
%     keep_freed_memory(true);
%     release = onCleanup(@() keep_freed_memory(false));
%
%   While a request is open the process's resident memory does not fall
%   when arrays are freed (it is reused, not returned), so pair it with
%   stretches of work, not with a whole session.
%
%   [KEPT, DEPTH] = KEEP_FREED_MEMORY(ON) also returns the number of
%   requests open after the call.
%
%   ON     true or false (logical or numeric 1 or 0).
%   KEPT   logical: true when freed memory is kept after the call. Only
%          glibc's allocator (Linux) takes the request; elsewhere (MATLAB on
%          Windows or macOS, a process whose allocator refuses) KEPT is
%          false and nothing changes, though requests are still counted.
%
%   The segmentation examples open a request for the time of a
%   segmentation; on images of more than a million pixels they give the
%   kept memory back before the eigensolver's basis is made and after the
%   eigenvectors, where the next arrays do not fit in what was freed.
%
%   Errors: keep_freed_memory:nargin for other than one input;
%   keep_freed_memory:nargout for more than two outputs;
%   keep_freed_memory:input for an input that is not a real scalar 1 or 0;
%   keep_freed_memory:unbalanced for false when no request is open;
%   keep_freed_memory:outOfMemory.
%
%   Example:
%     >> [kept, depth] = keep_freed_memory(true)
%     kept = 1
%     depth = 1
%     >> [kept, depth] = keep_freed_memory(false)
%     kept = 0
%     depth = 0
%
%
%   See also SEGMENT_IMAGE, ONCLEANUP.
