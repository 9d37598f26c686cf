export interface HostContractCase {
  name: string;
  run(host: unknown): Promise<unknown>;
  expected: unknown;
}
export declare const HOST_CONTRACT: HostContractCase[];
export declare function caseSource(contractCase: HostContractCase): string;
